/*
 * Shows a table view over SkinListModel that paints every cell through its own delegate and then
 * fills the parts of the viewport the table leaves bare. Rows have one fixed height, so rowsRect
 * finds a row's rectangle by multiplication. The delegate sends ordinary cells to paintCell, which
 * picks the selection, highlight or stripe colour, and sends header rows to paintBand, which draws
 * one band across the full width with the first column's text. After the base paintEvent, the
 * strip right of the last column and the space below the last row are painted with the same
 * helpers, so stripes and grid lines reach the edges.
 */
#include "SkinListCtrl.h"

#include "SkinHeaderCtrl.h"
#include "SkinListModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Horizontal padding between a cell's edge and its text.
constexpr int textInset = 3;

class SkinListDelegate : public QStyledItemDelegate
{
public:
    explicit SkinListDelegate(CSkinListCtrl *list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A row with HeaderRow set is drawn as a piece of its band in every column, ignoring that
        // column's data.
        const UtListRowStyle *style = m_list->Style(index.row());
        if (style && style->HeaderRow)
            m_list->paintBand(*painter, option.rect, index.row());
        else
            m_list->paintCell(*painter, option.rect, index.row(), index.column(), index.data().toString());
    }

private:
    CSkinListCtrl *m_list;
};

} // namespace

CSkinListCtrl::CSkinListCtrl(QWidget *parent)
    : QTableView(parent), m_model(new SkinListModel(this)), m_header(new CSkinHeaderCtrl(this))
{
    setModel(m_model);
    setHorizontalHeader(m_header);
    // The delegate's parent is the list, so it is deleted with it.
    setItemDelegate(new SkinListDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    // Fixed sections of RowHeight keep every row the height that rowsRect and paintEvent compute
    // with.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    // Without stretching, the last column keeps its width, and paintEvent paints any room right of
    // it as a strip.
    m_header->setStretchLastSection(false);
    // The areas beyond the cells depend on the column positions.
    connect(m_header, &QHeaderView::sectionResized, viewport(), qOverload<>(&QWidget::update));
}

void CSkinListCtrl::InsertColumn(int column, const QString &caption, Qt::Alignment alignment, int width)
{
    InsertColumns(column, {NewColumn{caption, alignment, width}});
}

void CSkinListCtrl::InsertColumns(int column, const QList<NewColumn> &columns)
{
    QList<SkinListModel::Column> inserted;
    inserted.reserve(columns.size());
    for (const NewColumn &entry : columns)
        inserted.append(SkinListModel::Column{entry.caption, entry.alignment});
    // Clamped as the model clamps, so the widths below land on the inserted columns; column 10 in
    // a 3-column list becomes 3.
    const int first = std::clamp(column, 0, GetColumnCount());
    m_model->insertColumnList(first, inserted);
    for (int offset = 0; offset < int(columns.size()); ++offset)
        setColumnWidth(first + offset, columns[offset].width);
}

int CSkinListCtrl::InsertRow(int index, const QString &text)
{
    return m_model->insertRow(index, text);
}

void CSkinListCtrl::RemoveAllRows()
{
    m_model->removeAllRows();
}

void CSkinListCtrl::SpanRow(int row)
{
    // A span needs an existing row and at least two columns; it covers the row from column 0 to
    // the end.
    if (row >= 0 && row < GetItemCount() && GetColumnCount() > 1)
        setSpan(row, 0, 1, GetColumnCount());
}

bool CSkinListCtrl::SetItemText(int row, int column, const QString &text)
{
    return m_model->setText(row, column, text);
}

bool CSkinListCtrl::SetItemTexts(int row, int firstColumn, const QStringList &texts)
{
    return m_model->setTexts(row, firstColumn, texts);
}

QString CSkinListCtrl::GetItemText(int row, int column) const
{
    return m_model->text(row, column);
}

int CSkinListCtrl::GetItemCount() const
{
    return m_model->rowCount();
}

int CSkinListCtrl::GetColumnCount() const
{
    return m_model->columnCount();
}

QString CSkinListCtrl::GetColumnCaption(int column) const
{
    return m_model->caption(column);
}

bool CSkinListCtrl::SetColumnCaption(int column, const QString &caption)
{
    return m_model->setCaption(column, caption);
}

UtListRowStyle *CSkinListCtrl::Style(int row)
{
    return m_model->style(row);
}

const UtListRowStyle *CSkinListCtrl::Style(int row) const
{
    return m_model->style(row);
}

// The whole width: a header row's band and the strip right of the columns belong to the row too.
QRect CSkinListCtrl::rowsRect(int first, int last) const
{
    // A row's top is its index times RowHeight less the vertical scroll: row 5 scrolled by 40
    // pixels starts at 100 - 40 = 60.
    return QRect(0, first * RowHeight - verticalOffset(), viewport()->width(),
                 (last - first + 1) * RowHeight);
}

void CSkinListCtrl::RefreshRow(int row)
{
    if (row >= 0 && row < GetItemCount())
        viewport()->update(rowsRect(row, row));
}

void CSkinListCtrl::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                const QList<int> &)
{
    // The update is clipped to the viewport, since changed rows may be scrolled out of view.
    if (topLeft.isValid() && bottomRight.isValid())
        viewport()->update(rowsRect(topLeft.row(), bottomRight.row()).intersected(viewport()->rect()));
}

QColor CSkinListCtrl::rowColor(int row, int column) const
{
    // Selection wins over highlight and stripe, and its colour depends on whether the list has
    // focus.
    if (row < GetItemCount() && selectionModel()->isRowSelected(row, QModelIndex()))
        return fromColorRef(hasFocus() ? SelectedFocusColor : SelectedColor);
    const UtListRowStyle *style = m_model->style(row);
    // HighlightMask holds one bit per column for columns 0 to 31: a mask of 4 highlights column 2.
    // Column -1, used for the strip right of the columns, never highlights.
    if (style && column >= 0 && column < 32 && (style->HighlightMask >> column) & 1)
        return fromColorRef(HighlightColor);
    // Stripes follow the row index, not the row's place on screen.
    return fromColorRef(row % 2 ? OddRowColor : EvenRowColor);
}

void CSkinListCtrl::drawGridLines(QPainter &painter, const QRect &rect) const
{
    // Each piece draws only its right and bottom lines; its left and top lines come from its
    // neighbours.
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), fromColorRef(GridLineColor));
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), fromColorRef(GridLineColor));
}

void CSkinListCtrl::paintCell(QPainter &painter, const QRect &rect, int row, int column,
                              const QString &text) const
{
    painter.fillRect(rect, rowColor(row, column));
    drawGridLines(painter, rect);
    if (text.isEmpty())
        return;
    const UtListRowStyle *style = m_model->style(row);
    painter.setPen(fromColorRef(style ? style->TextColor : 0));
    const Qt::Alignment alignment = m_model->alignment(column);
    // The extra pixel on the right and bottom keeps text off the grid lines.
    const QRect textRect = rect.adjusted(textInset, 0, -textInset - 1, -1);
    painter.drawText(
        textRect,
        static_cast<int>(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// A piece of a header row's band: the band runs across the whole row with the first column's text.
void CSkinListCtrl::paintBand(QPainter &painter, const QRect &rect, int row) const
{
    painter.fillRect(rect, fromColorRef(HeaderBandColor));
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), fromColorRef(GridLineColor));
    // The band's right grid line lies at the end of the whole row, in whichever piece reaches it.
    const int bandRight = std::max(viewport()->width(), columnsRight()) - 1;
    // Only the piece whose span holds bandRight draws that line.
    if (bandRight >= rect.left() && bandRight <= rect.right())
        painter.fillRect(QRect(bandRight, rect.top(), 1, rect.height()), fromColorRef(GridLineColor));
    const UtListRowStyle *style = m_model->style(row);
    const QString text = m_model->text(row, 0);
    if (!style || text.isEmpty())
        return;
    // The text box runs from column 0's scrolled x to the wider of the viewport and the header. It
    // is the same for every piece, so the pieces line up.
    const int left = GetColumnCount() > 0 ? columnViewportPosition(0) : 0;
    const QRect band(left, rect.top(), std::max(viewport()->width(), horizontalHeader()->length()) - left,
                     rect.height() - 1);
    // TextFormat 1 centres, 2 right-aligns, and any other value aligns left.
    int alignment = Qt::AlignLeft;
    if (style->TextFormat == 1)
        alignment = Qt::AlignHCenter;
    else if (style->TextFormat == 2)
        alignment = Qt::AlignRight;
    painter.save();
    // Clipping to this piece lets each piece draw the same whole-row text while painting only its
    // own part.
    painter.setClipRect(rect);
    painter.setPen(fromColorRef(style->TextColor));
    painter.drawText(band, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

int CSkinListCtrl::columnsRight() const
{
    const int columns = GetColumnCount();
    // With no columns, the edge is the left border moved by the scroll, so the whole width counts
    // as strip.
    return columns > 0 ? columnViewportPosition(columns - 1) + columnWidth(columns - 1) : -horizontalOffset();
}

void CSkinListCtrl::paintEvent(QPaintEvent *event)
{
    // The base paint runs the delegate for the cells first; the outer areas are drawn afterwards.
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    const int viewWidth = viewport()->width();
    const int columns = GetColumnCount();
    const int rightOfColumns = columnsRight();
    const int rows = GetItemCount();

    // The strip right of the last column, row by row.
    if (rightOfColumns < viewWidth) {
        // Starts at the row showing at y 0 (row 0 if none) and stops once a row's top passes the
        // viewport bottom.
        for (int row = std::max(0, rowAt(0)); row >= 0 && row < rows; ++row) {
            const int top = rowViewportPosition(row);
            if (top >= viewport()->height())
                break;
            const QRect strip(rightOfColumns, top, viewWidth - rightOfColumns, RowHeight);
            if (m_model->style(row)->HeaderRow)
                paintBand(painter, strip, row);
            else
                paintCell(painter, strip, row, -1, QString());
        }
    }

    // Empty rows below the last item continue the stripes, with the cells outlined.
    int top = rows > 0 ? rowViewportPosition(rows - 1) + RowHeight : 0;
    for (int row = rows; top < viewport()->height(); ++row, top += RowHeight) {
        const QRect line(0, top, viewWidth, RowHeight);
        painter.fillRect(line, fromColorRef(row % 2 ? OddRowColor : EvenRowColor));
        // Outlines every column and the strip, so the grid carries on below the items without
        // selection or highlight.
        for (int column = 0; column < columns; ++column)
            drawGridLines(painter,
                          QRect(columnViewportPosition(column), top, columnWidth(column), RowHeight));
        if (rightOfColumns < viewWidth)
            drawGridLines(painter, QRect(rightOfColumns, top, viewWidth - rightOfColumns, RowHeight));
    }
}

#include "moc_SkinListCtrl.cpp"
