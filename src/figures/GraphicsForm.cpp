/*
 * Builds the collections grid and turns the user's clicks and keys into calls on the arrangement,
 * then reads the rows back from the collections. Two numberings run side by side: the window's
 * rows count the header as 0, while the table widget's rows start at 0 below it, so a window row r
 * is widget row r - 1. A click or key reaches GoHandleClick, which records editedRow_ and lays one
 * shared combo or line edit over the cell; the handler of that editor later finds its collection
 * through editedRow_. Anything that moves or removes rows therefore hides the editors first.
 */
#include "figures/GraphicsForm.h"

#include "figures/FigurePainter.h"

#include <orvek/collections/OrvekCollection.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/TextFormat.h>
#include "collections/OrvekCollectionFigure.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

namespace orvek {
namespace {

// One width per column, in the order of TitleColumn to CSVColumn; together 630 pixels, which fits
// the grid's width of 642.
constexpr int ColumnWidths[] = {270, 90, 90, 180};
const char* const Headers[] = {"Title", "Form", "Color", "CSV"};
constexpr int RowHeight = 16;
const QString SettingsFilter = QStringLiteral("orvek collection settings (*.ocs)");

// The inverse of ToQColor: colours are kept as 0x00BBGGRR.
SettingsColor FromQColor(const QColor& color) {
    // Red goes in the lowest byte, green in the next, blue in the third: (255, 128, 0) gives 255 +
    // 128 * 256 = 33023, that is 0x0080FF. Alpha is dropped.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// The dialogs used until SetDialogs replaces them. The lambdas keep `parent` as a plain pointer,
// so they must not be called after that widget is gone.
TGraphicsForm::Dialogs StandardDialogs(QWidget* parent) {
    TGraphicsForm::Dialogs dialogs;
    dialogs.ChooseColor = [parent](SettingsColor initial) -> std::optional<SettingsColor> {
        const QColor chosen = QColorDialog::getColor(ToQColor(initial), parent);
        if (!chosen.isValid()) return std::nullopt;
        return FromQColor(chosen);
    };
    dialogs.ChooseSaveFile = [parent] {
        QFileDialog dialog(parent, QStringLiteral("Save Settings"), QString(), SettingsFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("ocs"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // A cancelled dialog and an empty selection both give an empty string, which the callers
        // take as "do nothing".
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    dialogs.ChooseLoadFile = [parent] {
        QFileDialog dialog(parent, QStringLiteral("Load Collection Settings"), QString(), SettingsFilter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("ocs"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    return dialogs;
}

} // namespace

// The widgets must exist before the window is set as the registry's rows, because RowAdded and
// RowRemoved work on grid_ at once. The loop then gives a row to each collection that was made
// before this window.
TGraphicsForm::TGraphicsForm(CollectionRegistry& collections, FigureWindowFactory makeWindow)
    : collections_(collections), arrangement_(collections, std::move(makeWindow)) {
    GoCreateGraphicsForm();
    dialogs_ = StandardDialogs(this);
    collections_.SetRows(this);
    for (OrvekCollection* collection : collections_)
        RowAdded(*collection);
}

// Detaches the window so that the registry does not call a destroyed object when collections come
// or go later. The registry is held by reference and must outlive the window.
TGraphicsForm::~TGraphicsForm() {
    collections_.SetRows(nullptr);
}

void TGraphicsForm::GoCreateGraphicsForm() {
    setObjectName(QStringLiteral("GraphicsForm"));
    setWindowTitle(QStringLiteral("Collections"));
    setGeometry(0, 114, 645, 265);

    saveButton_ = new QPushButton(QStringLiteral("Save Settings"), this);
    saveButton_->setObjectName(QStringLiteral("SaveSettingsButton"));
    saveButton_->setGeometry(0, 2, 121, 22);
    connect(saveButton_, &QPushButton::clicked, this, &TGraphicsForm::GoSaveSettings);
    loadButton_ = new QPushButton(QStringLiteral("Load Settings"), this);
    loadButton_->setObjectName(QStringLiteral("LoadSettingsButton"));
    loadButton_->setGeometry(120, 2, 121, 22);
    connect(loadButton_, &QPushButton::clicked, this, &TGraphicsForm::GoLoadSettings);

    // Starts with the one empty last row; RowAdded and RowRemoved keep it below the collections.
    grid_ = new QTableWidget(1, 4, this);
    grid_->setObjectName(QStringLiteral("CollectionsGrid"));
    grid_->setGeometry(0, 32, 642, 161);
    QFont bold = grid_->font();
    bold.setBold(true);
    grid_->setFont(bold);
    // The cells themselves are never edited in place; the combo and the line edit are laid over
    // them instead.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(RowHeight);
    grid_->horizontalHeader()->setStretchLastSection(false);
    for (int column = 0; column < 4; ++column) {
        grid_->setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromLatin1(Headers[column])));
        grid_->setColumnWidth(column, ColumnWidths[column]);
    }
    grid_->installEventFilter(this); // Enter opens the current cell as a click does
    connect(grid_, &QTableWidget::cellClicked, this,
            [this](int widgetRow, int column) { GoHandleClick(widgetRow + 1, column); });
    // An editor left open belongs to the cell it was opened for: moving elsewhere closes it,
    // so that no choice can act on another row (or the empty last one).
    connect(grid_, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int oldRow, int oldColumn) {
                if (row != oldRow || column != oldColumn) HideEditors();
            });

    selectionCombo_ = new QComboBox(this);
    selectionCombo_->setObjectName(QStringLiteral("SelectionCombo"));
    selectionCombo_->setEditable(false); // a pick-only list: every text names a choice
    selectionCombo_->hide();
    // Qt emits `activated` for a user's pick only, so filling the combo and setting its current
    // text in GoHandleClick does not choose a form.
    connect(selectionCombo_, &QComboBox::activated, this, &TGraphicsForm::GoHandleComboSelection);

    csvEdit_ = new QLineEdit(this);
    csvEdit_->setObjectName(QStringLiteral("CsvEdit"));
    csvEdit_->hide();
    csvEdit_->installEventFilter(this);
}

// The widget's rows plus the header: with three collections the widget has 4 rows and this gives
// 5, so the window's rows run from 0 to 4.
int TGraphicsForm::RowCount() const {
    return grid_->rowCount() + 1;
}

QString TGraphicsForm::Cell(int row, int column) const {
    if (row == 0) return grid_->horizontalHeaderItem(column)->text();
    const QTableWidgetItem* item = grid_->item(row - 1, column);
    return item ? item->text() : QString();
}

// A row without an item, the header included, gives an invalid QColor.
QColor TGraphicsForm::CellColor(int row) const {
    const QTableWidgetItem* item = grid_->item(row - 1, ColorColumn);
    return item ? item->background().color() : QColor();
}

// Rows are 1-based and the registry is 0-based. The range check makes the header, the empty last
// row and an editedRow_ of 0 give null, which the handlers rely on.
OrvekCollection* TGraphicsForm::RowCollection(int row) const {
    if (row < 1 || row > collections_.Count()) return nullptr;
    return &collections_[row - 1];
}

void TGraphicsForm::RefreshRow(int row) {
    const OrvekCollection* collection = RowCollection(row);
    // Makes the cell's item on first use and reuses it afterwards; the table widget owns it.
    const auto set = [this, row](int column, const QString& text) {
        QTableWidgetItem* item = grid_->item(row - 1, column);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            grid_->setItem(row - 1, column, item);
        }
        item->setText(text);
        return item;
    };
    // The row may have held a collection before, so the texts and the backgrounds are both
    // cleared.
    if (collection == nullptr) {
        for (int column = 0; column < 4; ++column)
            set(column, QString())->setBackground(QBrush());
        return;
    }
    set(TitleColumn, QString::fromStdString(collection->Title()))->setBackground(palette().button());
    set(FormColumn, QString::fromStdString(FigureArrangement::FormText(*collection)));
    // Not selectable: a selected cell is drawn in the highlight colour, which would hide
    // the collection's colour just after the user picked it.
    QTableWidgetItem* colour = set(ColorColumn, QString());
    colour->setBackground(ToQColor(collection->Color()));
    colour->setFlags(Qt::ItemIsEnabled);
    set(CSVColumn, QString::fromStdString(collection->CSVFile()));
}

// Starts below the header and includes the empty last row, which RefreshRow blanks.
void TGraphicsForm::RefreshAllRows() {
    for (int row = 1; row < RowCount(); ++row)
        RefreshRow(row);
}

void TGraphicsForm::RowAdded(OrvekCollection& collection) {
    // The collection takes the empty last row, and a new empty row follows it.
    grid_->setRowCount(collection.GridRow() + 1);
    // In the constructor's loop the row below may already belong to the next collection, and is
    // then simply filled a step early.
    RefreshRow(collection.GridRow());
    RefreshRow(collection.GridRow() + 1);
}

// Removing the row moves those below it up by one, so editedRow_ could then name another
// collection; hence the editors are closed before the grid changes.
void TGraphicsForm::RowRemoved(std::int32_t row) {
    HideEditors();
    grid_->removeRow(row - 1);
    if (grid_->rowCount() < 1) grid_->setRowCount(1);
    RefreshAllRows();
}

void TGraphicsForm::HideEditors() {
    selectionCombo_->hide();
    csvEdit_->hide();
}

// The editor is a child of the window, not of the grid, so the cell's rectangle is translated from
// viewport to window coordinates. Rows are 16 pixels high by default, too low for an editor, so it
// gets at least 21 and overlaps the row below.
void TGraphicsForm::PlaceOverCell(QWidget* editor, int row, int column) {
    const QRect cell = grid_->visualRect(grid_->model()->index(row - 1, column));
    const QPoint topLeft = grid_->viewport()->mapTo(this, cell.topLeft());
    editor->setGeometry(topLeft.x(), topLeft.y(), cell.width(), std::max(cell.height(), 21));
    editor->show();
    editor->raise();
    editor->setFocus();
}

void TGraphicsForm::GoHandleClick(int row, int column) {
    HideEditors();
    OrvekCollection* collection = RowCollection(row);
    if (collection == nullptr || column == TitleColumn) return;
    // Must come before PlaceOverCell: changing the current cell fires currentCellChanged, whose
    // handler hides the editors and would close the one just opened.
    grid_->setCurrentCell(row - 1, column);
    editedRow_ = row;
    switch (column) {
    case FormColumn: {
        selectionCombo_->clear();
        for (const std::string& choice : arrangement_.FormChoices())
            selectionCombo_->addItem(QString::fromStdString(choice));
        selectionCombo_->setCurrentText(QString::fromStdString(FigureArrangement::FormText(*collection)));
        PlaceOverCell(selectionCombo_, row, column);
        break;
    }
    case ColorColumn:
        // The inner test is false when the user cancels, and the colour then stays as it was.
        if (dialogs_.ChooseColor)
            if (const auto chosen = dialogs_.ChooseColor(collection->Color())) {
                collection->SetColor(*chosen);
                collection->RefreshData();
                RefreshRow(row);
            }
        break;
    case CSVColumn:
        csvEdit_->setText(QString::fromStdString(collection->CSVFile()));
        PlaceOverCell(csvEdit_, row, column);
        break;
    }
}

// `index` is a position in the list FormChoices gave when the combo was filled, and is passed on
// as such. The collection is looked up again by row, not kept from the click.
void TGraphicsForm::GoHandleComboSelection(int index) {
    selectionCombo_->hide();
    OrvekCollection* collection = RowCollection(editedRow_);
    if (collection == nullptr || index < 0) return;
    arrangement_.ChooseForm(*collection, static_cast<std::size_t>(index));
    // A figure that went may have shown other collections too.
    RefreshAllRows();
    grid_->setFocus();
}

// Returning true swallows the key, so neither the grid nor the line edit handles it a second time.
// Other keys pass through to the widget.
bool TGraphicsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) &&
            grid_->currentRow() >= 0 && grid_->currentColumn() >= 0) {
            GoHandleClick(grid_->currentRow() + 1, grid_->currentColumn());
            return true;
        }
    }
    if (watched == csvEdit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            GoHandleCSVEdit(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Enter stores the trimmed text, Escape drops it; both close the editor and hand the focus back to
// the grid. Leaving the cell in another way hides the editor without storing the text.
void TGraphicsForm::GoHandleCSVEdit(int key) {
    if (key != Qt::Key_Escape)
        if (OrvekCollection* collection = RowCollection(editedRow_)) {
            const std::string problem =
                arrangement_.SetCSVFile(*collection, Trimmed(csvEdit_->text().toStdString()));
            // Read back from the collection, not from the editor, so the cell shows what is really
            // set, and before the error box, which blocks until it is dismissed.
            RefreshRow(editedRow_);
            if (!problem.empty()) ShowError(QString::fromStdString(problem));
        }
    csvEdit_->hide();
    grid_->setFocus();
}

void TGraphicsForm::ShowError(const QString& text) {
    QMessageBox::critical(this, QStringLiteral("Error"), text);
}

void TGraphicsForm::GoSaveSettings() {
    if (!dialogs_.ChooseSaveFile) return;
    const QString fileName = dialogs_.ChooseSaveFile();
    if (fileName.isEmpty()) return;
    const std::string error = arrangement_.SaveSettings(fileName.toStdString());
    if (!error.empty()) ShowError(QString::fromStdString(error));
}

void TGraphicsForm::GoLoadSettings() {
    if (!dialogs_.ChooseLoadFile) return;
    const QString fileName = dialogs_.ChooseLoadFile();
    if (!fileName.isEmpty()) LoadSettingsFile(fileName);
}

bool TGraphicsForm::LoadSettingsFile(const QString& fileName) {
    HideEditors();
    const FigureArrangement::LoadOutcome outcome = arrangement_.LoadSettingsFile(fileName.toStdString());
    // Done whatever the outcome, and before any message box, so the grid already shows the
    // collections' present state while the user reads the message.
    RefreshAllRows();
    const QString message = QString::fromStdString(outcome.message);
    switch (outcome.kind) {
    case FigureArrangement::LoadOutcome::Loaded:
        return true;
    case FigureArrangement::LoadOutcome::NotFound:
        QMessageBox::warning(this, QStringLiteral("Warning"), message);
        return true;
    case FigureArrangement::LoadOutcome::InvalidFormat:
    case FigureArrangement::LoadOutcome::ReadError:
        ShowError(message);
        return true;
    case FigureArrangement::LoadOutcome::ConversionError:
        ShowError(message);
        return false;
    }
    return true;
}

// Each problem gets its own box, one after the other; the call returns once the last is dismissed.
void TGraphicsForm::BeginRun() {
    for (const std::string& problem : arrangement_.BeginRun())
        ShowError(QString::fromStdString(problem));
}

// Can be called again: after success it returns true at once, and after a failure released_ is
// still false and the window stays open, so the next call tries anew.
bool TGraphicsForm::CloseForGood(bool writeCSVFiles) {
    if (released_) return true;
    HideEditors();
    std::string error;
    if (writeCSVFiles)
        error = arrangement_.WriteCSVFilesAndRelease();
    else
        arrangement_.ReleaseWithoutCSVFiles();
    RefreshAllRows();
    if (!error.empty()) {
        ShowError(QString::fromStdString(error));
        return false;
    }
    released_ = true;
    hide();
    return true;
}

void TGraphicsForm::showEvent(QShowEvent* event) {
    RefreshAllRows();
    QWidget::showEvent(event);
}

void TGraphicsForm::changeEvent(QEvent* event) {
    // Covers restoring from the minimized state that closeEvent leaves the window in; going down
    // to minimized needs no refresh.
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) RefreshAllRows();
    QWidget::changeEvent(event);
}

void TGraphicsForm::closeEvent(QCloseEvent* event) {
    // Only after a run has ended does closing write the CSV files and let the collections
    // go; before the first run the model still records into them, and during a run the
    // window only steps aside.
    event->ignore();
    if (released_) {
        event->accept();
        return;
    }
    // The run state is asked for only once the kernel has started. If CloseForGood fails, the
    // event stays ignored and the window remains.
    if (KernelStarted() && GetRunState() == rsEnded) {
        if (CloseForGood(true)) event->accept();
        return;
    }
    showMinimized();
}

} // namespace orvek
