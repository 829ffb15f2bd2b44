// The output settings dialog of the status file: service mode, file interval and the on/off
// switch. Save sets them at once; they reach "JQVidu.ini" at the next orderly shut-down.
// Threads: the main thread only.
#pragma once

#include <QDialog>

#include <string>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The interval field as minutes: a whole number of 0 or more; 1 for any other text.
uint32_t CloudMinutesFromText(const std::string &text);

class TCloudWin : public QDialog {
public:
    explicit TCloudWin(QWidget *parent);

    QLabel *DataPathLabel = nullptr;
    QLabel *CloudDispLabel = nullptr, *CloudIDLabel = nullptr;
    QGroupBox *ModeRadioGroup = nullptr;
    QButtonGroup *ModeItems = nullptr; // item index as the id
    QFrame *Panel1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QGroupBox *CloudCheckRadioGroup = nullptr;
    QButtonGroup *CloudCheckItems = nullptr;
    QPushButton *SaveBtn = nullptr, *CloseBtn = nullptr;

    void ShowOutputPage();
    void ModeRadioGroupClick();
    void SaveBtnClick();
};

void ShowCloudWin(QWidget *parent = nullptr);
