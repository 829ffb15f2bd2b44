// A label for texts that come from outside (file names, messages, settings): it never asks its
// layout for more than a few characters' width, so a long text cannot widen the window; a text that
// does not fit is shown elided in the middle (a path keeps its file name) and whole in the tool tip,
// which wraps a long path within the screen.
#pragma once

#include <QLabel>

class TElideLabel : public QLabel {
public:
    explicit TElideLabel(QWidget *parent = nullptr);
    TElideLabel(const QString &text, QWidget *parent);

    // The text as it is painted in the label's present width.
    QString ShownText() const;
    bool IsElided() const { return ShownText() != text(); }

    QSize minimumSizeHint() const override;

    // The tool tip as it is shown: rich text that can wrap anywhere a long path needs.
    static QString WrappableTip(const QString &text);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
