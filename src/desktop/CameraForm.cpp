/*
 * Builds a window with a row of buttons above a list of camera position names. The constructor
 * makes the widgets, connects their signals and then fills the list from the camera file, whose
 * lines are kept as read. Select and Delete start disabled and are enabled by a click on a named
 * entry. The Close button runs the caller's callback and then closes the window.
 */
#include "desktop/CameraForm.h"

#include <orvek/kernel/TextFormat.h>
#include "animation/CameraControl.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvek {

namespace {
// The parent must not be null: its style supplies the icon.
QToolButton* Button(const QString& text, const QString& hint, QStyle::StandardPixmap glyph, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(glyph)); // dimmed by the style while disabled
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}
} // namespace

// The window flags ask for a title bar without the usual system buttons, as onClose_ is run by
// GoCloseCameraForm and by no other method here.
TCameraForm::TCameraForm(std::function<void()> onClose, QWidget* parent, const QString& programPath)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      onClose_(std::move(onClose)) {
    setWindowTitle("Camera Positioning");
    setGeometry(245, 112, 530, 238);

    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    saveButton_ = Button("Save", "Save current cameraposition", QStyle::SP_DialogSaveButton, this);
    selectButton_ = Button("Select", "Select cameraposition", QStyle::SP_DialogApplyButton, this);
    deleteButton_ = Button("Delete", QString(), QStyle::SP_TrashIcon, this);
    closeButton_ = Button("Close", QString(), QStyle::SP_DialogCloseButton, this);
    for (QToolButton* button : {saveButton_, selectButton_, deleteButton_, closeButton_})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    selectListBox_ = new QListWidget(this);
    layout->addWidget(selectListBox_);

    connect(selectListBox_, &QListWidget::itemClicked, this, &TCameraForm::HandleSelectClick);
    connect(selectListBox_, &QListWidget::itemDoubleClicked, this, &TCameraForm::GoSelectItem);
    connect(selectButton_, &QToolButton::clicked, this, &TCameraForm::GoSelectItem);
    connect(closeButton_, &QToolButton::clicked, this, &TCameraForm::GoCloseCameraForm);

    // Comes last because it disables buttons and fills the list, which must exist by then.
    GoCreateCameraForm(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath);
}

void TCameraForm::GoCreateCameraForm(const QString& programPath) {
    selectButton_->setEnabled(false);
    deleteButton_->setEnabled(false);
    selectListBox_->clear();
    const CameraFile file = ReadCameraFile(CameraFileName(programPath.toStdString()));
    lines_ = file.Lines;
    // Names are decoded from the local 8-bit encoding; HandleSelectClick encodes them the same way
    // back.
    for (const std::string& name : file.Names)
        selectListBox_->addItem(QString::fromLocal8Bit(name.c_str(), static_cast<qsizetype>(name.size())));
}

void TCameraForm::HandleSelectClick() {
    const QListWidgetItem* item = selectListBox_->currentItem();
    // A click can also deselect an entry. In that case, and for a blank name, the buttons stay as
    // they were.
    if (!item || !item->isSelected()) return;
    if (Trimmed(item->text().toLocal8Bit().toStdString()).empty()) return;
    selectButton_->setEnabled(true);
    deleteButton_->setEnabled(true);
}

void TCameraForm::GoSelectItem() {
    // Reads the chosen entry; choosing a position has no further action yet.
    const QListWidgetItem* item = selectListBox_->currentItem();
    [[maybe_unused]] const QString chosen = item ? item->text() : QString();
}

void TCameraForm::GoCloseCameraForm() {
    // The callback must leave this form alive, since close() is still called on it afterwards.
    if (onClose_) onClose_();
    close();
}

} // namespace orvek
