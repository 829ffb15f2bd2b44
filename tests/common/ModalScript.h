// Drives a modal dialog from inside its own event loop, and reads what it shows.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include <functional>

// Runs `step` on the modal dialog once one is up (polled by a timer of the application); the step
// must close it. The timer ends with the step, or with the guard at the end of the test.
class TModalScript {
public:
    explicit TModalScript(std::function<void(QDialog &)> step) : timer_(new QTimer(qApp)) {
        timer_->setInterval(5);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this, step = std::move(step)] {
            auto *dialog = dynamic_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer_->stop();
            ran_ = true;
            step(*dialog);
            // A step that left its dialog open must not hang the test.
            if (dialog->isVisible())
                dialog->reject();
        });
        timer_->start();
    }
    ~TModalScript() { delete timer_; }
    TModalScript(const TModalScript &) = delete;
    TModalScript &operator=(const TModalScript &) = delete;
    bool Ran() const { return ran_; }

private:
    QTimer *timer_;
    bool ran_ = false;
};

// The texts of the labels the operator sees inside a shown dialog (its window title is not one).
inline QStringList ShownLabelTexts(const QWidget &dialog) {
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts;
}
