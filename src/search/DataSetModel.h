#pragma once

#include <QAbstractTableModel>
#include <vector>

namespace r120::db {
class DataSet;
}

namespace r120::search {

// A table model over the rows of a data set, for a QTableView that must stay
// quick on long lists: cells are read from the data set when drawn, nothing
// is copied. Each model column shows one data set column (or nothing); one
// column may be the mark column, whose check box edits the row's mark in the
// data set's local copy. Qt::UserRole gives a cell's raw value for ordering.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    DataSetModel(db::DataSet &data, QObject *parent);

    // Binds model column i to data set column fields[i] (-1: unbound).
    // Headers are the data set's column names, read when asked.
    void setColumns(const std::vector<int> &fields);
    int fieldOf(int column) const;
    // The model column whose check box edits the mark; -1 for none.
    void setMarkColumn(int column) { m_markColumn = column; }
    int markColumn() const { return m_markColumn; }

    // Around anything that closes, reopens or rebinds the data set.
    void beginReload() { beginResetModel(); }
    void endReload() { endResetModel(); }
    // The marks of every row may have changed.
    void marksChanged();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    db::DataSet &m_data;
    std::vector<int> m_fields;
    int m_markColumn = -1;
};

} // namespace r120::search
