/*
 * Shows a table of texts through a Qt table view backed by a private model. StringGrid's cell and
 * row calls pass to Model, which stores the header texts apart from the data rows and shifts row
 * numbers by one between the two. Edits normally notify the view one at a time; between BeginFill
 * and EndFill they are made silently inside one model reset, after which the view reads everything
 * anew.
 */
#include "views/StringGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPalette>

#include <vector>

namespace orvek {

// Qt counts the data rows from 0 without the header, whereas Get and Set take grid rows, where 0
// is the header: grid row 3 is rows_[2].
class StringGrid::Model : public QAbstractTableModel {
public:
    explicit Model(int columns) : headers_(columns), rows_(1, std::vector<QString>(columns)) {}

    int rowCount(const QModelIndex& parent) const override {
        // Qt asks for children by passing a valid parent; cells of a flat table have none.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(headers_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return rows_[index.row()][index.column()];
        // The first column is fixed: drawn like the header.
        if (role == Qt::BackgroundRole && index.column() == 0) return QApplication::palette().button();
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return headers_[section];
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    int Columns() const { return static_cast<int>(headers_.size()); }
    int DataRows() const { return static_cast<int>(rows_.size()); }

    void Resize(int dataRows) {
        const int old = DataRows();
        if (dataRows == old) return;
        // Qt needs the range announced before rows_ changes and closed afterwards. Growing from 1
        // to 4 data rows announces rows 1 to 3 as inserted; shrinking from 4 to 1 announces the
        // same range as removed. During a fill the open reset already covers the change.
        if (!filling_) {
            if (dataRows > old)
                beginInsertRows({}, old, dataRows - 1);
            else
                beginRemoveRows({}, dataRows, old - 1);
        }
        rows_.resize(dataRows, std::vector<QString>(headers_.size()));
        if (!filling_) {
            if (dataRows > old)
                endInsertRows();
            else
                endRemoveRows();
        }
    }
    QString Get(int row, int column) const { return row == 0 ? headers_[column] : rows_[row - 1][column]; }
    // Row and column are used unchecked, so they must lie below the grid's RowCount() and
    // ColumnCount().
    void Set(int row, int column, const QString& text) {
        if (row == 0) {
            headers_[column] = text;
            if (!filling_) emit headerDataChanged(Qt::Horizontal, column, column);
            return;
        }
        rows_[row - 1][column] = text;
        if (!filling_) {
            const QModelIndex changed = index(row - 1, column);
            emit dataChanged(changed, changed, {Qt::DisplayRole});
        }
    }
    void BeginFill() {
        // Fills do not nest: a second BeginFill is ignored, and the first EndFill closes the
        // reset.
        if (filling_) return;
        beginResetModel();
        filling_ = true;
    }
    void EndFill() {
        if (!filling_) return;
        filling_ = false;
        endResetModel();
    }

private:
    std::vector<QString> headers_;
    std::vector<std::vector<QString>> rows_;
    bool filling_ = false;
};

StringGrid::StringGrid(QWidget* parent, int columns)
    : QTableView(parent), model_(std::make_unique<Model>(columns)) {
    setModel(model_.get());
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(16);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(17);
    horizontalHeader()->setMinimumSectionSize(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
}

StringGrid::~StringGrid() {
    // Members are destroyed before the QTableView base, so the view lets go of the model while it
    // still exists.
    setModel(nullptr);
}

int StringGrid::ColumnCount() const {
    return model_->Columns();
}
int StringGrid::RowCount() const {
    return model_->DataRows() + 1;
}
void StringGrid::SetRowCount(int rows) {
    // Converts a count with the header into data rows and keeps at least one of them: 5 gives 4,
    // while 0, 1 and 2 give 1.
    model_->Resize(std::max(rows, 2) - 1);
}
void StringGrid::SetColumnWidth(int column, int width) {
    horizontalHeader()->resizeSection(column, width);
}
QString StringGrid::Cell(int row, int column) const {
    return model_->Get(row, column);
}
void StringGrid::SetCell(int row, int column, const QString& text) {
    model_->Set(row, column, text);
}
void StringGrid::BeginFill() {
    model_->BeginFill();
}
void StringGrid::EndFill() {
    model_->EndFill();
}

} // namespace orvek
