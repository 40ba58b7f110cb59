#include "AccessibleLineEdit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace WidgetKit {

namespace {

QAccessibleInterface *accessibleLineEdit(const QString &, QObject *object) {
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return new AccessibleLineEdit(edit);
    return nullptr;
}

} // namespace

AccessibleLineEdit::AccessibleLineEdit(QLineEdit *edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {}

void AccessibleLineEdit::install() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleLineEdit);
        return true;
    }();
    Q_UNUSED(installed);
}

QLineEdit *AccessibleLineEdit::lineEdit() const {
    return static_cast<QLineEdit *>(widget());
}

QString AccessibleLineEdit::text(QAccessible::Text type) const {
    switch (type) {
    case QAccessible::Value:
        return lineEdit()->text();
    case QAccessible::Description:
        // As Qt does: without a description of its own, the placeholder says what to type.
        if (!widget()->accessibleDescription().isEmpty())
            return widget()->accessibleDescription();
        return lineEdit()->placeholderText();
    default:
        return QAccessibleWidget::text(type);
    }
}

void AccessibleLineEdit::setText(QAccessible::Text type, const QString &text) {
    if (type != QAccessible::Value)
        return QAccessibleWidget::setText(type, text);
    replaceText(0, characterCount(), text);
}

QAccessible::State AccessibleLineEdit::state() const {
    QAccessible::State result = QAccessibleWidget::state();
    result.editable = !lineEdit()->isReadOnly();
    result.readOnly = lineEdit()->isReadOnly();
    result.selectableText = true;
    return result;
}

void *AccessibleLineEdit::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void AccessibleLineEdit::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

QString AccessibleLineEdit::attributes(int offset, int *startOffset, int *endOffset) const {
    // The whole text is one run without attributes of its own.
    const int count = characterCount();
    if (offset < 0 || offset >= count) {
        *startOffset = *endOffset = qBound(0, offset, count);
        return {};
    }
    *startOffset = 0;
    *endOffset = count;
    return {};
}

int AccessibleLineEdit::cursorPosition() const {
    return lineEdit()->cursorPosition();
}

QRect AccessibleLineEdit::characterRect(int offset) const {
    // Where the line edit draws its text: inside the frame its style draws (with a style sheet,
    // its border and padding), less its text margins and the few pixels it keeps on each side,
    // centred in height; measured from the start of the text, which is where a code of eight
    // characters stays.
    const QLineEdit *edit = lineEdit();
    const QString text = edit->text();
    if (offset < 0 || offset > text.size())
        return {};
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.rect = edit->contentsRect();
    frame.lineWidth = edit->hasFrame()
                          ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit)
                          : 0;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        frame.state |= QStyle::State_ReadOnly;
    frame.features = QStyleOptionFrame::None;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &frame, edit)
                               .marginsRemoved(edit->textMargins());
    constexpr int lineEditMargin = 2;
    const QFontMetrics metrics(edit->font());
    const int x = contents.x() + lineEditMargin + metrics.horizontalAdvance(text.left(offset));
    const int width = offset < text.size() ? metrics.horizontalAdvance(text.at(offset)) : 1;
    const int height = metrics.height();
    const QRect local(x, contents.y() + (contents.height() - height + 1) / 2, width, height);
    return QRect(edit->mapToGlobal(local.topLeft()), local.size());
}

int AccessibleLineEdit::selectionCount() const {
    return lineEdit()->hasSelectedText() ? 1 : 0;
}

int AccessibleLineEdit::offsetAtPoint(const QPoint &point) const {
    return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
}

void AccessibleLineEdit::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !lineEdit()->hasSelectedText())
        return;
    *startOffset = lineEdit()->selectionStart();
    *endOffset = *startOffset + lineEdit()->selectionLength();
}

QString AccessibleLineEdit::text(int startOffset, int endOffset) const {
    if (startOffset > endOffset)
        return {};
    return lineEdit()->text().mid(startOffset, endOffset - startOffset);
}

int AccessibleLineEdit::characterCount() const {
    return static_cast<int>(lineEdit()->text().size());
}

void AccessibleLineEdit::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        lineEdit()->deselect();
}

void AccessibleLineEdit::setCursorPosition(int position) {
    lineEdit()->setCursorPosition(position);
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex) {
    Q_UNUSED(endIndex);
    lineEdit()->setCursorPosition(startIndex);
}

// Edits go through the line edit as typing does, so whoever follows its edits sees them.
void AccessibleLineEdit::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void AccessibleLineEdit::insertText(int offset, const QString &text) {
    replaceText(offset, offset, text);
}

void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString &text) {
    if (lineEdit()->isReadOnly() || (startOffset == endOffset && text.isEmpty()))
        return;
    lineEdit()->setSelection(startOffset, endOffset - startOffset);
    if (text.isEmpty())
        lineEdit()->del();
    else
        lineEdit()->insert(text);
}

} // namespace WidgetKit
