#pragma once
// Controls whose Windows behaviour Qt's own widgets lack.

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <functional>

namespace platform::qt {

// An automatic radio button that a click checks but never unchecks; its group may have no
// button checked at all, which Qt's own exclusive radio buttons do not allow.
class RadioButton final : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    void nextCheckState() override { setChecked(true); }
};

// A multi-line edit that pastes the clipboard's text itself: Qt 6.4's own paste key handling
// dereferences the clipboard's data without a check, and an empty clipboard (nothing owns
// it on X11) or one without text ends the program there.
class MultiLineEdit final : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event != QKeySequence::Paste) return QPlainTextEdit::keyPressEvent(event);
        event->accept();
        if (isReadOnly()) return;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data && data->hasText()) insertPlainText(data->text());
    }
};

// A drop-down combo box with an editable text field, which tells when its list closes, as a
// Windows combo box sends CBN_CLOSEUP; a choice made with the keyboard while the list is
// closed does not close a list and is not told.
class DropDownCombo final : public QComboBox {
  public:
    DropDownCombo(QWidget* parent, std::function<void()> closedUp)
        : QComboBox(parent), closedUp_(std::move(closedUp)) {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
    }
    void hidePopup() override {
        const bool wasOpen = view() && view()->isVisible();
        QComboBox::hidePopup();
        // Qt closes the list before it takes the item chosen in it; Windows tells of the
        // close-up with the choice made. Told once the event under way is done.
        if (wasOpen)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (closedUp_) closedUp_();
                },
                Qt::QueuedConnection);
    }

  private:
    std::function<void()> closedUp_;
};

// A vertical trackbar, minimum at the top as on Windows, that tells when the user lets go
// of the mouse: after a drag as after a click on the groove.
class Trackbar final : public QSlider {
  public:
    Trackbar(QWidget* parent, std::function<void()> released)
        : QSlider(Qt::Vertical, parent), released_(std::move(released)) {
        setInvertedAppearance(true);
        setInvertedControls(true);
        setTickPosition(QSlider::TicksBothSides);
    }

    QRect thumbRect() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QSlider::mouseReleaseEvent(event);
        released_();
    }

  private:
    std::function<void()> released_;
};

}  // namespace platform::qt
