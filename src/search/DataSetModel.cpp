/*
 * Shows the rows of an open data set in Qt's item views and writes check box changes back to it.
 * Cell, header and check box requests first turn the model column into a data set column through
 * fieldOf, so the grid's columns need not follow the statement's order. Setting a mark also moves
 * the data set's current record. Code that closes or reopens the data set must do so between
 * beginReload and endReload, or views go on using rows that are gone.
 */
#include "search/DataSetModel.h"

#include "platform/db/DataSet.h"
#include "platform/ui/HandlerGuard.h"

namespace r120::search {

DataSetModel::DataSetModel(db::DataSet &data, QObject *parent)
    : QAbstractTableModel(parent)
    , m_data(data)
{
}

void DataSetModel::setColumns(const std::vector<int> &fields)
{
    beginResetModel();
    m_fields = fields;
    endResetModel();
}

int DataSetModel::fieldOf(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_fields.size()))
        return -1;
    const int field = m_fields[static_cast<size_t>(column)];
    // A binding past the end of the present result counts as unbound: with fields {0, 1, 5} over
    // three result columns, model column 2 gives -1.
    return field < m_data.fieldCount() ? field : -1;
}

void DataSetModel::marksChanged()
{
    // Without rows the last row would be -1 and the range would have no valid corners.
    if (m_markColumn >= 0 && rowCount() > 0)
        emit dataChanged(index(0, m_markColumn), index(rowCount() - 1, m_markColumn),
                         {Qt::CheckStateRole});
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_data.isOpen() ? 0 : m_data.recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    const int field = fieldOf(index.column());
    if (!index.isValid() || field < 0 || index.row() >= rowCount())
        return {};
    const db::Value &v = m_data.valueAt(index.row(), field);
    // The value 1 is a checked mark and anything else is unchecked. No display text is returned,
    // so the number is not drawn beside the box.
    if (index.column() == m_markColumn) {
        if (role == Qt::CheckStateRole)
            return v.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::UserRole)
            return v.toInt();
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return v.toString();
    case Qt::UserRole:
        if (v.isNull())
            return {};
        // Ordering by a double puts 9 before 10, where text would put 10 first.
        if (v.isNumeric() || v.type() == db::VarType::DateTime)
            return v.toDouble();
        return v.toString();
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == m_markColumn)
        return QString();
    const int field = fieldOf(section);
    return field < 0 ? QString() : m_data.field(field).fieldName();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == m_markColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int field = fieldOf(index.column());
    if (role != Qt::CheckStateRole || index.column() != m_markColumn || field < 0
        || index.row() >= rowCount())
        return false;
    // The grid's editing runs outside any handler of ours.
    const bool done = ui::HandlerGuard::run([&] {
        // Records count from 1 and model rows from 0, so row 0 is record 1. The move comes first
        // because the edit applies to the current record.
        m_data.setRecNo(index.row() + 1);
        m_data.edit();
        m_data.field(field).setAsInteger(value.toInt() == Qt::Checked ? 1 : 0);
        m_data.post();
    });
    if (done)
        emit dataChanged(index, index, {Qt::CheckStateRole});
    return done;
}

} // namespace r120::search
