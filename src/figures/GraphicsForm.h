#pragma once
// The collections window: one grid row per collection of the model, in which the user
// chooses the figure that shows it, its colour and its CSV file, and the buttons that save
// and load that arrangement as a settings file. The decisions themselves are the
// FigureArrangement's; this window shows them and asks the user.
//
// It follows the collection list through CollectionRows, so a collection made or destroyed
// at any time gets or loses its row at once.

#include <orvek/collections/CollectionList.h>
#include <orvek/collections/CollectionTypes.h>
#include "collections/FigureArrangement.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace orvek {

class TGraphicsForm : public QWidget, public CollectionRows {
    Q_OBJECT

public:
    static constexpr int TitleColumn = 0, FormColumn = 1, ColorColumn = 2, CSVColumn = 3;

    // The dialogs the window opens; tests hand in their own answers.
    struct Dialogs {
        std::function<std::optional<SettingsColor>(SettingsColor initial)> ChooseColor;
        std::function<QString()> ChooseSaveFile; // empty: cancelled
        std::function<QString()> ChooseLoadFile;
    };

    // Follows `collections`' rows from now on, and makes figure windows with `makeWindow`.
    TGraphicsForm(CollectionRegistry& collections, FigureWindowFactory makeWindow);
    ~TGraphicsForm() override;

    void SetDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }
    FigureArrangement& Arrangement() { return arrangement_; }

    // Rows as the grid counts them: the header row, one per collection, the empty last row.
    int RowCount() const;
    QString Cell(int row, int column) const; // row 0: the header
    QColor CellColor(int row) const;         // the colour square of a collection's row

    // The grid's handlers, by grid row (1 = the first collection) and column.
    void GoHandleClick(int row, int column);
    QComboBox* SelectionCombo() const { return selectionCombo_; }
    QLineEdit* CsvEdit() const { return csvEdit_; }
    QTableWidget* CollectionsGrid() const { return grid_; }
    QPushButton* SaveSettingsButton() const { return saveButton_; }
    QPushButton* LoadSettingsButton() const { return loadButton_; }

    void GoSaveSettings();
    void GoLoadSettings();
    // Loads `fileName`, showing its warning or error in a message box. False when the file
    // held a value that does not convert (start-up ends on that).
    bool LoadSettingsFile(const QString& fileName);

    // The closing for good, when the program ends or the run is over: with `writeCSVFiles`
    // every collection's CSV file is written (a program whose model never ran writes none),
    // and the collections leave the window, then it closes. False (after an error box) when
    // a CSV file could not be written; the rest stay for a later try.
    bool CloseForGood(bool writeCSVFiles);
    // A run begins: the collections keep only what their figures draw and stream their CSV
    // files (a file that cannot be made is shown in an error box; the run goes on).
    void BeginRun();
    bool Released() const { return released_; }

    // CollectionRows.
    void RowAdded(OrvekCollection& collection) override;
    void RowRemoved(std::int32_t row) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Model code may colour or show collections by itself: the rows are read afresh
    // whenever the window comes into view.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void GoCreateGraphicsForm();
    void GoHandleComboSelection(int index);
    void GoHandleCSVEdit(int key);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void HideEditors();
    void PlaceOverCell(QWidget* editor, int row, int column);
    void RefreshRow(int row); // the Form, Color and CSV cells of a collection's row
    void RefreshAllRows();
    OrvekCollection* RowCollection(int row) const; // none for the header and the empty row
    void ShowError(const QString& text);

    CollectionRegistry& collections_;
    FigureArrangement arrangement_;
    Dialogs dialogs_;
    QTableWidget* grid_ = nullptr;
    QComboBox* selectionCombo_ = nullptr;
    QLineEdit* csvEdit_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    int editedRow_ = 0; // the row the visible combo or edit belongs to
    bool released_ = false;
};

} // namespace orvek
