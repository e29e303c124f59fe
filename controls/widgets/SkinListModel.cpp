/*
 * Provides a flat table model whose rows store all their cells in one UTF-8 byte string, each cell
 * ended by a zero byte, beside a row style. Columns hold only a caption and an alignment. A row
 * may store fewer cells than there are columns: missing trailing cells read as empty, and setTexts
 * grows the string only as far as the last cell it changes. Readers walk the zero bytes to the
 * wanted cell. Writers split the string into views, change them, pack the string again and emit
 * the matching model signal.
 */
#include "SkinListModel.h"

#include <algorithm>
#include <vector>

namespace {

// Expects every cell, the last included, to end in a zero byte; "a\0\0b\0" gives "a", "" and "b".
// The views point into cells, which must stay unchanged while they are in use.
std::vector<QByteArrayView> skinListCells(const QByteArray &cells)
{
    std::vector<QByteArrayView> parts;
    for (qsizetype start = 0; start < cells.size();) {
        const qsizetype end = cells.indexOf('\0', start);
        parts.emplace_back(cells.constData() + start, end - start);
        start = end + 1;
    }
    return parts;
}

QByteArray skinListPack(const std::vector<QByteArrayView> &parts)
{
    // Sizes the result exactly first: each part plus its zero byte.
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size() + 1;
    QByteArray cells;
    cells.reserve(size);
    for (const QByteArrayView part : parts)
        cells.append(part).append('\0');
    return cells;
}

// A text as it is stored: a zero byte would end it early, so none is kept.
QByteArray skinListEncode(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.removeIf([](char c) { return c == '\0'; });
    return bytes;
}

} // namespace

int SkinListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SkinListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant SkinListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(static_cast<int>(alignment(index.column())));
    return QVariant();
}

QVariant SkinListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header has data; anything else gets an empty variant.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(static_cast<int>(m_columns.at(section).alignment));
    return QVariant();
}

void SkinListModel::insertColumn(int column, const QString &caption, Qt::Alignment alignment)
{
    insertColumnList(column, {Column{caption, alignment}});
}

void SkinListModel::insertColumnList(int column, const QList<Column> &columns)
{
    if (columns.isEmpty())
        return;
    // An out-of-range position is clamped, so columns past the end are appended.
    column = std::clamp(column, 0, static_cast<int>(m_columns.size()));
    const int count = static_cast<int>(columns.size());
    beginInsertColumns(QModelIndex(), column, column + count - 1);
    // Default entries open the gap, and the new columns are then copied over them in place.
    m_columns.insert(column, count, Column{});
    std::copy(columns.begin(), columns.end(), m_columns.begin() + column);
    for (Row &row : m_rows) {
        std::vector<QByteArrayView> parts = skinListCells(row.cells);
        // Only rows holding a cell at or past the insertion point need empty cells added; shorter
        // rows already read the new columns as empty. Inserting 2 columns at 1 turns "a\0b\0" into
        // "a\0\0\0b\0".
        if (static_cast<int>(parts.size()) > column) {
            parts.insert(parts.begin() + column, std::size_t(count), QByteArrayView());
            // The packed copy is built before row.cells is replaced, because parts points into the
            // old bytes.
            row.cells = skinListPack(parts);
        }
    }
    endInsertColumns();
}

bool SkinListModel::setCaption(int column, const QString &caption)
{
    if (column < 0 || column >= m_columns.size())
        return false;
    m_columns[column].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
    return true;
}

int SkinListModel::insertRow(int index, const QString &text)
{
    index = std::clamp(index, 0, static_cast<int>(m_rows.size()));
    beginInsertRows(QModelIndex(), index, index);
    // A new row stores only its first cell, so "x" is kept as "x\0".
    m_rows.insert(index, Row{skinListEncode(text) + '\0', UtListRowStyle{}});
    endInsertRows();
    return index;
}

void SkinListModel::removeAllRows()
{
    // A reset tells views to drop every row at once.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

bool SkinListModel::setText(int row, int column, const QString &text)
{
    return setTexts(row, column, QStringList{text});
}

bool SkinListModel::setTexts(int row, int firstColumn, const QStringList &texts)
{
    // Fails for a missing row or a first column outside the columns; texts beyond the last column
    // are dropped.
    if (row < 0 || row >= m_rows.size() || firstColumn < 0 || firstColumn >= m_columns.size())
        return false;
    Row &stored = m_rows[row];
    std::vector<QByteArrayView> parts = skinListCells(stored.cells);
    const int end =
        std::min(firstColumn + static_cast<int>(texts.size()), static_cast<int>(m_columns.size()));
    std::vector<QByteArray> encoded;
    encoded.reserve(std::size_t(end - firstColumn));
    // Tracks the first and last columns whose bytes differ; unchanged cells between them are
    // rewritten with equal bytes.
    int changedFirst = end;
    int changedLast = -1;
    for (int column = firstColumn; column < end; ++column) {
        encoded.push_back(skinListEncode(texts.at(column - firstColumn)));
        const QByteArrayView old =
            column < static_cast<int>(parts.size()) ? parts[std::size_t(column)] : QByteArrayView();
        if (old == encoded.back())
            continue;
        changedFirst = std::min(changedFirst, column);
        changedLast = column;
    }
    // When nothing differs, the row is left alone and no signal is sent, yet the call still
    // succeeds.
    if (changedLast < 0)
        return true;
    if (static_cast<int>(parts.size()) <= changedLast)
        parts.resize(std::size_t(changedLast) + 1);
    for (int column = changedFirst; column <= changedLast; ++column)
        parts[std::size_t(column)] = encoded[std::size_t(column - firstColumn)];
    stored.cells = skinListPack(parts);
    emit dataChanged(index(row, changedFirst), index(row, changedLast), {Qt::DisplayRole});
    return true;
}

QString SkinListModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0)
        return QString();
    const QByteArray &cells = m_rows.at(row).cells;
    qsizetype start = 0;
    // Skips column zero-ended cells; if the row ends first, start reaches the size and the cell
    // reads as empty.
    for (int skip = 0; skip < column && start < cells.size(); ++skip)
        start = cells.indexOf('\0', start) + 1;
    if (start >= cells.size())
        return QString();
    return QString::fromUtf8(cells.constData() + start, cells.indexOf('\0', start) - start);
}

QString SkinListModel::caption(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).caption : QString();
}

Qt::Alignment SkinListModel::alignment(int column) const
{
    // Out-of-range columns, such as -1, read as left-aligned.
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).alignment : Qt::AlignLeft;
}

UtListRowStyle *SkinListModel::style(int row)
{
    // The pointer goes into the row list and holds only until rows are inserted or removed.
    return row >= 0 && row < m_rows.size() ? &m_rows[row].style : nullptr;
}

const UtListRowStyle *SkinListModel::style(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row).style : nullptr;
}

#include "moc_SkinListModel.cpp"
