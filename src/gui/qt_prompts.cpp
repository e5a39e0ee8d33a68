#include "gui/qt_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <utility>

#include "base/translation.h"

namespace chirpomat::gui {

namespace {

constexpr const char* kTitle = "Chirpomat";

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The model breaks lines the Windows way; a label would show the CR.
QString displayText(std::string_view text) {
    QString s = toQString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

void showBox(QMessageBox::Icon icon, std::string_view text) {
    QMessageBox box(icon, QString::fromLatin1(kTitle), displayText(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    // Song and file names may hold '<' or '&'; they are never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

std::optional<std::string> QtPrompts::chooseMidiFile() {
    if (nextFile_) return std::exchange(nextFile_, std::nullopt);
    // Qt's dialog leaves the working directory alone, which matters because
    // set.txt, templates.txt and music.asm are found through it.
    const QString file =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QDir::currentPath(),
                                     QString::fromUtf8(tr("MIDI файлы (*.mid);;Все файлы (*)")));
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
}

void QtPrompts::showMessage(std::string_view text) { showBox(QMessageBox::NoIcon, text); }

std::optional<std::string> QtPrompts::inputBox(std::string_view caption, std::string_view prompt,
                                               std::string_view initial) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(QApplication::activeWindow(), toQString(caption), toQString(prompt),
                              QLineEdit::Normal, toQString(initial), &ok);
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

void QtPrompts::showError(std::string_view text) { showBox(QMessageBox::Critical, text); }

}  // namespace chirpomat::gui
