#pragma once
// The main window's settings panel: the server address, the break time, the trace target,
// the animation switch and the message log switch, edited while the run stands still.
// A click on any header section fills and opens it (interrupting a running run); OK applies
// it in a fixed order and writes the header sections; Cancel only hides it. Neither resumes
// the run.

#include <QFrame>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvek {

class TOrvekForm;

class SettingsPanel : public QFrame {
    Q_OBJECT

public:
    // A child of `form`'s client area, hidden until the first header click.
    SettingsPanel(TOrvekForm& form, QWidget* client);

    void GoEditTheSettings(); // a header section clicked
    void GoAcceptSettings();  // OK
    void GoHideSettings();    // Cancel (also Escape)
    void GoSetMessageCheck(); // the server address text changed

    // Keeps the panel inside a client area `clientWidth` wide, below the header.
    void Place(int clientWidth, int top);

    QComboBox* ServerAddressCombo() const { return serverAddressCombo_; }
    QLineEdit* BreakEdit() const { return breakEdit_; }
    QComboBox* OutputCombo() const { return outputCombo_; }
    QCheckBox* AnimationCheckBox() const { return animationCheckBox_; }
    QCheckBox* MessageCheckBox() const { return messageCheckBox_; }
    QPushButton* OKButton() const { return okButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }

private:
    void CreateControls();
    bool ApplyBreakTime(); // false: not a number, reported; nothing more is applied
    void ApplyOutput();
    void ApplyMessageLog();

    TOrvekForm& form_;
    QComboBox* serverAddressCombo_ = nullptr;
    QLineEdit* breakEdit_ = nullptr;
    QComboBox* outputCombo_ = nullptr;
    QCheckBox* animationCheckBox_ = nullptr;
    QCheckBox* messageCheckBox_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace orvek
