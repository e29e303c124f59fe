/*
 * Restricts a line edit to an input mask read from the cell being edited. SetMask splits the mask
 * into two parallel strings. m_classes holds the mask class at each input position and
 * kPositionMark at literals. m_template holds each literal and kPositionMark at input positions.
 * Typed characters are checked against these through acceptCharacter and CheckChar, and whole
 * texts are reshaped through ReformatText and ApplyMask. m_internalUpdate lets the class's own
 * edits skip these checks.
 */
#include "controls/grid/UGMaskedEdit.h"

#include "controls/grid/UGCell.h"
#include "controls/grid/UGCtrl.h"

namespace {

const QString kMaskCharacters = QStringLiteral("09#L?Aa&C");

} // namespace

CUGMaskedEdit::CUGMaskedEdit(CUGCtrl *ctrl, QWidget *parent) : CUGEditBase(ctrl, parent) {}

// Digits and letters of every script count.
bool CUGMaskedEdit::ClassAccepts(QChar maskChar, QChar c)
{
    switch (maskChar.unicode()) {
    case '0':
        return c.isDigit();
    case '9':
        return c.isDigit() || c == u' ';
    case '#':
        return c.isDigit() || c == u' ' || c == u'+' || c == u'-';
    case 'L':
        return c.isLetter();
    case '?':
        return c.isLetter() || c == u' ';
    case 'A':
        return c.isLetter() || c.isDigit();
    case 'a':
        return c.isLetter() || c.isDigit() || c == u' ';
    case '&':
    case 'C':
        return c.isPrint();
    default:
        return true;
    }
}

void CUGMaskedEdit::SetMask(const QString &mask)
{
    m_mask = mask;
    m_classes.clear();
    m_template.clear();
    m_hasMask = !mask.isEmpty();
    if (!m_hasMask) {
        setMaxLength(32767);
        return;
    }
    setMaxLength(int(mask.length()));
    for (qsizetype i = 0; i < mask.length(); ++i) {
        QChar c = mask.at(i);
        // A backslash makes the next character a literal, even a mask character, and a trailing
        // backslash stays an ordinary literal. Example: mask "\0-00" gives classes [mark, mark, 0,
        // 0] and template [0, -, mark, mark].
        if (c == u'\\' && i + 1 < mask.length()) {
            c = mask.at(++i);
            m_classes += kPositionMark;
            m_template += c;
        } else if (kMaskCharacters.contains(c)) {
            m_classes += c;
            m_template += kPositionMark;
        } else {
            m_classes += kPositionMark;
            m_template += c;
        }
    }
    ReformatText();
}

bool CUGMaskedEdit::CheckChar(QChar c)
{
    if (!c.isPrint())
        return true;
    // Only a selection is cleared; the character after the caret stays.
    if (hasSelectedText())
        del();
    int position = cursorPosition();
    // Past the last mask position nothing more can be typed.
    if (position >= m_classes.length())
        return false;
    if (m_classes.at(position) == kPositionMark) {
        // One literal is typed for the user; the character then goes after it.
        m_internalUpdate = true;
        insert(QString(m_template.at(position)));
        m_internalUpdate = false;
        position = cursorPosition();
        if (position >= m_classes.length())
            return false;
    }
    return m_classes.at(position) == kPositionMark || ClassAccepts(m_classes.at(position), c);
}

bool CUGMaskedEdit::acceptCharacter(int key)
{
    if (m_internalUpdate || !m_hasMask || key == 127)
        return true;
    return CheckChar(QChar(key));
}

QString CUGMaskedEdit::ApplyMask(const QString &text) const
{
    if (!m_hasMask)
        return text;
    QString shaped;
    qsizetype next = 0;
    // Literals are copied from the template. At each input position, text characters its class
    // rejects are skipped and the next accepted one is taken. The walk ends when text or mask runs
    // out. Example: "00-00" on "12345" gives "12-34", and on "12-34" gives the same, since the
    // typed dash is skipped.
    for (qsizetype position = 0; position < m_classes.length() && next < text.length(); ++position) {
        if (m_classes.at(position) == kPositionMark) {
            shaped += m_template.at(position);
            continue;
        }
        while (next < text.length() && !ClassAccepts(m_classes.at(position), text.at(next)))
            ++next;
        if (next < text.length())
            shaped += text.at(next++);
    }
    return shaped;
}

void CUGMaskedEdit::ReformatText()
{
    if (!m_hasMask || m_internalUpdate || text().isEmpty())
        return;
    // Selection and caret are saved because setText moves the caret to the end.
    const int start = selectionStart();
    const int length = int(selectedText().length());
    const int caret = cursorPosition();
    m_internalUpdate = true;
    setText(ApplyMask(text()));
    m_internalUpdate = false;
    if (start >= 0)
        setSelection(start, length);
    else
        setCursorPosition(caret);
}

void CUGMaskedEdit::focusInEvent(QFocusEvent *event)
{
    CUGCell cell;
    ctrl()->GetCellComposite(ctrl()->EditColumn(), ctrl()->EditRow(), &cell);
    m_internalUpdate = false;
    // The mask is read again from the composite cell on every focus-in. No mask leaves the length
    // at 32767.
    SetMask(cell.Has(CellProp::EditMask) ? cell.m_editMask : QString());
    CUGEditBase::focusInEvent(event);
}

void CUGMaskedEdit::focusOutEvent(QFocusEvent *event)
{
    CUGEditBase::focusOutEvent(event);
    // The length limit is lifted after editing, so text set while unfocused is not cut to the
    // mask's length.
    setMaxLength(32767);
}

#include "moc_UGMaskedEdit.cpp"
