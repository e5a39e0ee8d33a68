#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <string_view>

namespace chirpomat::test {

// The widget of type `Widget` that `window` holds under the objectName
// `name`. A missing one throws, so a renamed control fails the test with its
// name rather than crashing it.
template <class Widget>
Widget& control(const QWidget& window, std::string_view name) {
    auto* widget = window.findChild<Widget*>(
        QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    if (widget == nullptr) throw std::runtime_error("no control " + std::string(name));
    return *widget;
}

// Clicks the button named `button` as a person does, with the mouse.
inline void click(const QWidget& window, std::string_view button) {
    QTest::mouseClick(&control<QPushButton>(window, button), Qt::LeftButton);
}

// Types `text` into the emptied edit box named `edit`, key by key.
inline void typeInto(const QWidget& window, std::string_view edit, const QString& text) {
    auto& box = control<QLineEdit>(window, edit);
    box.clear();
    QTest::keyClicks(&box, text);
}

}  // namespace chirpomat::test
