#pragma once
// The camera-position window: lists the named camera positions of the camera file beside
// the program (read only). Opening it interrupts the run; its Close button resumes it.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QToolButton;

namespace orvek {

class TCameraForm : public QWidget {
    Q_OBJECT

public:
    // `onClose` runs when Close is clicked, before the window hides. The camera file is
    // looked for in the current folder, named after `programPath` (the program's own by default).
    explicit TCameraForm(std::function<void()> onClose, QWidget* parent = nullptr,
                         const QString& programPath = QString());

    void HandleSelectClick();
    void GoSelectItem();
    void GoCloseCameraForm();

    const std::vector<std::string>& Lines() const { return lines_; }
    QListWidget* SelectListBox() const { return selectListBox_; }
    QToolButton* SaveButton() const { return saveButton_; }
    QToolButton* SelectButton() const { return selectButton_; }
    QToolButton* DeleteButton() const { return deleteButton_; }
    QToolButton* CloseButton() const { return closeButton_; }

private:
    void GoCreateCameraForm(const QString& programPath);

    std::function<void()> onClose_;
    std::vector<std::string> lines_;
    QListWidget* selectListBox_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QToolButton* selectButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QToolButton* closeButton_ = nullptr;
};

} // namespace orvek
