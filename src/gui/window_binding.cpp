#include <QSignalBlocker>
#include <QStringList>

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

}  // namespace

void MainWindow::readWidgets() {
    Controls& c = app_.controls();
    c.startBarText = edit1_.text().toStdString();
    c.transposeText = edit3_.text().toStdString();
    c.budgetText = edit8_.text().toStdString();
    c.byteDirectives = radioButton1_.isChecked() ? ByteDirectives::db : ByteDirectives::dotByte;
    readComboBox(comboBox2_, c.stepChoice);
    c.offsetPercent = trackBar1_.value();
    c.useInstrument = checkBox1_.isChecked();
    c.drums = checkBox2_.isChecked();
    c.drumsOnly = checkBox3_.isChecked();
    c.takeover = checkBox4_.isChecked();
    c.instrumentRows.itemIndex = listBox1_.currentRow();
    c.voiceLinesText = memoLines(memo2_.toPlainText());
    readComboBox(comboBox1_, c.templateChoice);
}

void MainWindow::showControls() {
    const Controls& c = app_.controls();
    showText(edit1_, c.startBarText);
    showText(edit3_, c.transposeText);
    showText(edit8_, c.budgetText);
    radioButton1_.setChecked(c.byteDirectives == ByteDirectives::db);
    radioButton2_.setChecked(c.byteDirectives == ByteDirectives::dotByte);
    showComboBox(comboBox2_, c.stepChoice);
    trackBar1_.setValue(c.offsetPercent);
    checkBox1_.setChecked(c.useInstrument);
    checkBox2_.setChecked(c.drums);
    checkBox3_.setChecked(c.drumsOnly);
    checkBox4_.setChecked(c.takeover);
    showListBox(listBox1_, c.instrumentRows);
    label1_.setText(toQString(c.speedText));
    groupBox1_.setTitle(literalCaption(c.editedInstrumentName));
    showMemo(memo2_, c.voiceLinesText);
    showComboBox(comboBox1_, c.templateChoice);
}

}  // namespace chirpomat::gui
