#pragma once

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QWidget>

#include "app/application.h"
#include "gui/showing_prompts.h"

namespace chirpomat::gui {

// The window over the headless model: it shows `Controls`, hands what the
// person changed back to them, and leaves every decision to `Application`.
// Each widget is named as the control it shows, so tests find it by name.
class MainWindow final : public QWidget {
    Q_OBJECT

public:
    MainWindow(UserPrompts& prompts, MidiOut& midiOut, QWidget* parent = nullptr);

    Application& application() { return app_; }

    // Start-up and shut-down of the model, with their errors in the error box.
    void start();
    void finish();
    // Open, as its button does.
    void open();

private:
    using Handler = void (Application::*)();

    // Every command goes through here: the widgets' values into the model,
    // the handler under the model's error box, the model's values back out.
    void run(Handler handler);
    void run(const std::function<void()>& command);
    void readWidgets();
    void showControls();

    void placeControls();
    void arrangeTabOrder();
    void connectHandlers();

    ShowingPrompts prompts_;
    Application app_;

    // Members in creation order: a child must come after its parent so it is
    // destroyed first.
    QPushButton button2_{this};
    QPushButton button1_{this};
    QListWidget listBox1_{this};
    QLabel label2_{this};
    QComboBox comboBox2_{this};
    QLabel label1_{this};
    QLabel label3_{this};
    QRadioButton radioButton1_{this};
    QRadioButton radioButton2_{this};
    QLabel label4_{this};
    QLineEdit edit3_{this};
    QLabel label5_{this};
    QLineEdit edit8_{this};
    QLabel label6_{this};
    QLineEdit edit1_{this};
    QCheckBox checkBox4_{this};
    QLabel label7_{this};
    QSlider trackBar1_{Qt::Horizontal, this};
    QLabel label8_{this};
    QCheckBox checkBox2_{this};
    QCheckBox checkBox3_{this};
    QGroupBox groupBox1_{this};
    QCheckBox checkBox1_{&groupBox1_};
    QPushButton button8_{&groupBox1_};
    QPushButton button3_{&groupBox1_};
    QComboBox comboBox1_{&groupBox1_};
    QPushButton button4_{&groupBox1_};
    QPlainTextEdit memo2_{&groupBox1_};
    QPushButton button7_{&groupBox1_};
    QPushButton button6_{&groupBox1_};
};

}  // namespace chirpomat::gui
