#include "desktop/SettingsPanel.h"

#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/kernel/Trace.h>
#include <orvek/link/MessageLog.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace orvek {
namespace {

constexpr int Margin = 8; // between the panel and the window's edges

std::string UpperCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The text of a field, trimmed of blanks and control characters at both ends.
std::string TrimmedText(const QString& text) {
    return Trimmed(text.toStdString());
}

// The trace writer appends to the file line by line: a file that cannot be opened for
// appending (made when it does not exist, never emptied) cannot take the trace.
bool CanAppendTo(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "a");
    return file != nullptr && std::fclose(file) == 0;
}

QFont BoldFont(const QFont& base) {
    QFont font = base;
    font.setPointSize(8);
    font.setBold(true);
    return font;
}

} // namespace

SettingsPanel::SettingsPanel(TOrvekForm& form, QWidget* client) : QFrame(client), form_(form) {
    setObjectName(QStringLiteral("SettingsPanel"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    // Black labels and check boxes; a disabled one still looks disabled.
    colours.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    colours.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    setPalette(colours);
    CreateControls();
    layout()->activate(); // its size, for placing it before it is first shown
    hide();
}

void SettingsPanel::CreateControls() {
    const QFont bold = BoldFont(QApplication::font());
    auto label = [&](const char* name, const char* text) {
        auto* control = new QLabel(QString::fromLatin1(text), this);
        control->setObjectName(QString::fromLatin1(name));
        control->setFont(bold);
        return control;
    };
    auto combo = [&](const char* name, const QStringList& items) {
        auto* control = new QComboBox(this);
        control->setObjectName(QString::fromLatin1(name));
        control->setEditable(true);
        control->addItems(items);
        // What the user types is a value, not a new list item.
        control->setInsertPolicy(QComboBox::NoInsert);
        control->setMinimumWidth(150);
        return control;
    };
    auto checkBox = [&](const char* name, const char* text) {
        auto* control = new QCheckBox(QString::fromLatin1(text), this);
        control->setObjectName(QString::fromLatin1(name));
        control->setFont(bold);
        return control;
    };
    auto button = [&](const char* name, const char* text, QStyle::StandardPixmap glyph) {
        auto* control = new QPushButton(style()->standardIcon(glyph), QString::fromLatin1(text), this);
        control->setObjectName(QString::fromLatin1(name));
        control->setAutoDefault(false);
        return control;
    };

    QLabel* title = label("Label1", "Settings");
    serverAddressCombo_ = combo("ServerAddressCombo", {QStringLiteral("None"), QStringLiteral("LocalHost")});
    breakEdit_ = new QLineEdit(this);
    breakEdit_->setObjectName(QStringLiteral("BreakEdit"));
    outputCombo_ = combo("OutputCombo", {QStringLiteral("Screen")});
    animationCheckBox_ = checkBox("AnimationCheckBox", "Animation");
    messageCheckBox_ = checkBox("MessageCheckBox", "Message Log");
    okButton_ = button("SettingOKButton", "OK", QStyle::SP_DialogOkButton);
    cancelButton_ = button("SettingsCancelButton", "Cancel", QStyle::SP_DialogCancelButton);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(Margin, 6, Margin, Margin);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(label("Label2", "ServerAddress"), 1, 0);
    grid->addWidget(serverAddressCombo_, 1, 1);
    grid->addWidget(label("Label3", "Break At"), 2, 0);
    grid->addWidget(breakEdit_, 2, 1);
    grid->addWidget(label("Label4", "Output to"), 3, 0);
    grid->addWidget(outputCombo_, 3, 1);
    auto* switches = new QHBoxLayout;
    switches->addWidget(animationCheckBox_);
    switches->addSpacing(12);
    switches->addWidget(messageCheckBox_);
    switches->addStretch();
    grid->addLayout(switches, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize); // as large as its controls need, no larger

    connect(okButton_, &QPushButton::clicked, this, &SettingsPanel::GoAcceptSettings);
    connect(cancelButton_, &QPushButton::clicked, this, &SettingsPanel::GoHideSettings);
    connect(serverAddressCombo_, &QComboBox::currentTextChanged, this, &SettingsPanel::GoSetMessageCheck);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &SettingsPanel::GoHideSettings);
}

void SettingsPanel::Place(int clientWidth, int top) {
    // At the right, clear of the trace panel where the window is wide enough; at the left
    // edge where it is not.
    move(std::max(0, clientWidth - width() - Margin), top + Margin);
}

void SettingsPanel::GoEditTheSettings() {
    if (!KernelStarted()) return;
    const std::string address = GetServerAddress();
    serverAddressCombo_->setEditText(address.empty() ? QStringLiteral("None")
                                                     : QString::fromStdString(address));
    serverAddressCombo_->setEnabled(GetRunState() == rsIdle);
    const double breakTime = GetBreakTime();
    breakEdit_->setText(breakTime == NoTime ? QString() : QString::fromStdString(FormatFixed(breakTime, 2)));
    animationCheckBox_->setChecked(form_.AnimationOn());
    messageCheckBox_->setChecked(LoggingOn());
    messageCheckBox_->setEnabled(!address.empty());
    outputCombo_->setEditText(QString::fromStdString(Trace().OutputName));
    show();
    raise();
    // Typing goes into the panel, not to the window's space key.
    if (serverAddressCombo_->isEnabled())
        serverAddressCombo_->setFocus();
    else
        breakEdit_->setFocus();
    form_.GoInterruptSimulation();
}

void SettingsPanel::GoSetMessageCheck() {
    const std::string address = TrimmedText(serverAddressCombo_->currentText());
    messageCheckBox_->setEnabled(!address.empty() && UpperCase(address) != "NONE");
}

void SettingsPanel::GoAcceptSettings() {
    if (!KernelStarted()) return;
    // The server address can be changed only before the run has started.
    if (serverAddressCombo_->isEnabled()) {
        std::string address = TrimmedText(serverAddressCombo_->currentText());
        if (UpperCase(address) == "NONE") address.clear();
        SetServerAddress(address);
        form_.SetHeaderText(0, QStringLiteral("ServerAddress: ") + QString::fromStdString(address));
    }
    if (!ApplyBreakTime()) return; // the panel stays open for a correction
    ApplyOutput();
    form_.ShowAnimation(animationCheckBox_->isChecked());
    ApplyMessageLog();
    GoHideSettings();
}

bool SettingsPanel::ApplyBreakTime() {
    const std::string typed = TrimmedText(breakEdit_->text());
    double breakTime = NoTime;
    // Not a number is no time either: it would stand in the header but never break the run.
    if (!typed.empty() && (!ParseNumber(typed, breakTime) || std::isnan(breakTime))) {
        QMessageBox::critical(
            &form_, QStringLiteral("Error"),
            QStringLiteral("\"%1\" is not a valid number").arg(QString::fromStdString(typed)));
        breakEdit_->setFocus();
        return false;
    }
    SetBreakTime(breakTime);
    form_.SetHeaderText(1, QStringLiteral("Break: ") +
                               (Now() > breakTime ? QString() : QString::fromStdString(typed)));
    return true;
}

void SettingsPanel::ApplyOutput() {
    const std::string name = TrimmedText(outputCombo_->currentText());
    TraceSettings& trace = Trace();
    const bool toFile = !name.empty() && UpperCase(name) != "SCREEN";
    if (toFile && CanAppendTo(name)) {
        trace.OutputToFile = true;
        trace.OutputName = name;
    } else {
        if (toFile)
            QMessageBox::warning(&form_, QStringLiteral("Warning"),
                                 QString::fromStdString("Error opening file " + name), QMessageBox::Ok);
        trace.OutputToFile = false;
        trace.OutputName = "Screen";
    }
    form_.SetHeaderText(2, QStringLiteral("Output: ") + QString::fromStdString(trace.OutputName));
}

void SettingsPanel::ApplyMessageLog() {
    try {
        if (messageCheckBox_->isChecked())
            StartLogging();
        else
            StopLogging();
    } catch (const LogFileError& error) {
        QMessageBox::warning(&form_, QStringLiteral("Warning"), QString::fromStdString(error.what()),
                             QMessageBox::Ok);
    }
    // What the log really does, also when it could not be switched.
    form_.SetHeaderText(4,
                        LoggingOn() ? QStringLiteral("Message Log: On") : QStringLiteral("Message Log: Off"));
}

void SettingsPanel::GoHideSettings() {
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    // Back to the window, so that the space key interrupts a resumed run again.
    if (hadFocus) form_.setFocus();
}

} // namespace orvek
