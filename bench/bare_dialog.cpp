// The yardstick of the start-up measurement: a bare Qt dialog holding the main panel's
// controls, as plain Qt widgets of the same kinds at the same places, with nothing behind
// them (no dialog layer, no device library, no units). Run by bench/startup.sh.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>

#include "platform/dialog_units.h"
#include "platform/qt/first_paint_report.h"
#include "res/resources.h"

namespace {

// Maps each control kind to a plain Qt widget parented to the dialog, so the dialog owns and
// deletes it. All three button kinds become QPushButton, StaticIcon becomes a QLabel showing its
// caption text, and the multi-line edit, both drop-down kinds and the grid leave the caption
// unused. A kind the switch does not name falls through to a bare QWidget.
QWidget* make(const platform::ControlTemplate& c, QWidget* parent) {
    using platform::ControlKind;
    const QString caption = QString::fromStdString(c.caption);
    switch (c.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
        case ControlKind::Toggle:
            return new QPushButton(caption, parent);
        case ControlKind::Radio:
            return new QRadioButton(caption, parent);
        case ControlKind::Edit:
            return new QLineEdit(caption, parent);
        case ControlKind::MultiLineEdit:
            return new QPlainTextEdit(parent);
        case ControlKind::DropDownList:
            return new QComboBox(parent);
        // The editable flag is all that tells a DropDownCombo apart from a DropDownList here.
        case ControlKind::DropDownCombo: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            return combo;
        }
        case ControlKind::Trackbar:
            return new QSlider(Qt::Vertical, parent);
        case ControlKind::GroupBox:
            return new QGroupBox(caption, parent);
        case ControlKind::StaticText:
        case ControlKind::StaticIcon:
            return new QLabel(caption, parent);
        case ControlKind::Grid:
            return new QTableWidget(parent);
    }
    return new QWidget(parent);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    platform::qt::reportFirstPaintIfAsked(application);
    const platform::DialogTemplate& t = res::mainPanelTemplate();
    QDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(t.caption));
    // The font is set on the dialog before the metrics are taken, because the base units below
    // come from this same font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(t.fontPointSize);
    dialog.setFont(font);
    const QFontMetrics metrics(font);
    // The horizontal base unit comes from the advance of the 52 Latin letters and the vertical one
    // from the line height, so the dialog and every control rect scale together through toPixels.
    const platform::BaseUnits base{platform::averageCharWidth(metrics.horizontalAdvance(
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
                                   metrics.height()};
    const platform::DialogRect size = platform::toPixels({0, 0, t.width, t.height}, base);
    dialog.setFixedSize(size.width, size.height);
    for (const auto& c : t.controls) {
        const platform::DialogRect r = platform::toPixels(c.rect, base);
        make(c, &dialog)->setGeometry(r.x, r.y, r.width, r.height);
    }
    // exec runs the modal loop, and its result becomes the process's exit code.
    return dialog.exec();
}
