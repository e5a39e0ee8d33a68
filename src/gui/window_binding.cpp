#include <QFontMetrics>
#include <QSignalBlocker>
#include <QStringList>
#include <variant>

#include "gui/main_window.h"

namespace chirpomat::gui {

namespace {

QString toQString(const std::string& text) { return QString::fromStdString(text); }

QStringList toQStringList(const std::vector<std::string>& lines) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) list.push_back(toQString(line));
    return list;
}

// A memo's lines as the model counts them: a final line break does not start
// another line, and an empty memo has none.
std::vector<std::string> memoLines(const QString& text) {
    std::vector<std::string> lines;
    if (text.isEmpty()) return lines;
    QStringList parts = text.split(QLatin1Char('\n'));
    if (parts.back().isEmpty()) parts.pop_back();
    for (const QString& part : parts) lines.push_back(part.toStdString());
    return lines;
}

QStringList itemTexts(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i));
    return items;
}

// Once the person types over a chosen item, the text no longer names it.
void readComboBox(const QComboBox& widget, ComboBox& box) {
    box.text = widget.currentText().toStdString();
    const int index = widget.currentIndex();
    box.itemIndex = index >= 0 && widget.itemText(index) == widget.currentText() ? index : -1;
}

// Widgets are only touched where the value differs, so showing the controls
// after every command keeps the cursor and scroll position of what did not
// change.
void showComboBox(QComboBox& widget, const ComboBox& box) {
    const QSignalBlocker quiet(widget);
    const QStringList items = toQStringList(box.items);
    if (itemTexts(widget) != items) {
        widget.clear();
        widget.addItems(items);
    }
    if (widget.currentIndex() != box.itemIndex) widget.setCurrentIndex(box.itemIndex);
    const QString text = toQString(box.text);
    if (widget.currentText() != text) widget.setEditText(text);
}

void showListBox(QListWidget& widget, const ListBox& box) {
    const QSignalBlocker quiet(widget);
    const QStringList items = toQStringList(box.items);
    if (widget.count() == items.size()) {
        // Relabelling rows in place keeps the list scrolled where it was.
        for (int i = 0; i < widget.count(); ++i) {
            if (widget.item(i)->text() != items[i]) widget.item(i)->setText(items[i]);
        }
    } else {
        widget.clear();
        widget.addItems(items);
    }
    if (widget.currentRow() != box.itemIndex) widget.setCurrentRow(box.itemIndex);
}

void showText(QLineEdit& widget, const std::string& text) {
    const QString value = toQString(text);
    if (widget.text() != value) widget.setText(value);
}

void showMemo(QPlainTextEdit& widget, const std::vector<std::string>& lines) {
    if (memoLines(widget.toPlainText()) != lines) {
        widget.setPlainText(toQStringList(lines).join(QLatin1Char('\n')));
    }
}

// Captions are shown as written: an ampersand in an instrument's name is
// not a keyboard shortcut.
QString literalCaption(const std::string& text) {
    return toQString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// `text` as it fits on one line `width` pixels wide: whole, or the longest
// start that fits with "…" after it.
QString cutToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const QString ellipsis(QChar(0x2026));
    // The longest fitting start, found by halving: the widths grow with the length.
    qsizetype fits = 0;
    qsizetype tooLong = text.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (metrics.horizontalAdvance(text.left(middle) + ellipsis) <= width) {
            fits = middle;
        } else {
            tooLong = middle;
        }
    }
    return text.left(fits) + ellipsis;
}

// What a widget hands back to the model; the widgets that only show or
// run something hand back nothing.
void readWidget(const FormWidgets& w, const TextBox& b, Controls& c) {
    c.*b.value = (w.*b.widget).text().toStdString();
}
void readWidget(const FormWidgets& w, const Switch& b, Controls& c) {
    c.*b.value = (w.*b.widget).isChecked();
}
void readWidget(const FormWidgets& w, const Option& b, Controls& c) {
    if ((w.*b.widget).isChecked()) c.*b.value = b.meaning;
}
void readWidget(const FormWidgets& w, const Choice& b, Controls& c) {
    readComboBox(w.*b.widget, c.*b.value);
}
void readWidget(const FormWidgets& w, const Rows& b, Controls& c) {
    (c.*b.value).itemIndex = (w.*b.widget).currentRow();
}
void readWidget(const FormWidgets& w, const Percent& b, Controls& c) {
    c.*b.value = (w.*b.widget).value();
}
void readWidget(const FormWidgets& w, const Lines& b, Controls& c) {
    c.*b.value = memoLines((w.*b.widget).toPlainText());
}
template <class ShowsOnly>
void readWidget(const FormWidgets&, const ShowsOnly&, Controls&) {}

// What a widget shows of the model; fixed captions and buttons show nothing.
void showValue(FormWidgets& w, const TextBox& b, const Controls& c) {
    showText(w.*b.widget, c.*b.value);
}
void showValue(FormWidgets& w, const Switch& b, const Controls& c) {
    (w.*b.widget).setChecked(c.*b.value);
}
void showValue(FormWidgets& w, const Option& b, const Controls& c) {
    (w.*b.widget).setChecked(c.*b.value == b.meaning);
}
void showValue(FormWidgets& w, const Choice& b, const Controls& c) {
    showComboBox(w.*b.widget, c.*b.value);
}
void showValue(FormWidgets& w, const Rows& b, const Controls& c) {
    showListBox(w.*b.widget, c.*b.value);
}
void showValue(FormWidgets& w, const Percent& b, const Controls& c) {
    (w.*b.widget).setValue(c.*b.value);
}
void showValue(FormWidgets& w, const Text& b, const Controls& c) {
    (w.*b.widget).setText(toQString(c.*b.value));
}
void showValue(FormWidgets& w, const Status& b, const Controls& c) {
    QLabel& label = w.*b.widget;
    const QString whole = toQString(c.*b.value);
    const QString shown = cutToWidth(whole, label.fontMetrics(), label.contentsRect().width());
    if (label.text() != shown) label.setText(shown);
    // Empty, it shows none.
    label.setToolTip(whole);
}
void showValue(FormWidgets& w, const Title& b, const Controls& c) {
    (w.*b.widget).setTitle(literalCaption(c.*b.value));
}
void showValue(FormWidgets& w, const Lines& b, const Controls& c) {
    showMemo(w.*b.widget, c.*b.value);
}
template <class ShowsNothing>
void showValue(FormWidgets&, const ShowsNothing&, const Controls&) {}

}  // namespace

void MainWindow::readWidgets() {
    Controls& c = app_.controls();
    for (const FormControl& control : FormWidgets::controls()) {
        std::visit([&](const auto& binding) { readWidget(widgets_, binding, c); }, control.binding);
    }
}

void MainWindow::showControls() {
    const Controls& c = app_.controls();
    for (const FormControl& control : FormWidgets::controls()) {
        std::visit([&](const auto& binding) { showValue(widgets_, binding, c); }, control.binding);
    }
}

}  // namespace chirpomat::gui
