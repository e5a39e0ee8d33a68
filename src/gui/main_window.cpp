#include "gui/main_window.h"

#include <QFont>

namespace chirpomat::gui {

namespace {

// The layout is in pixels, so the fonts are too: a point size would follow
// the screen's resolution and outgrow the controls.
constexpr int kWindowFontPixels = 11;
constexpr int kSmallFontPixels = 10;
constexpr int kMemoFontPixels = 19;

void place(QWidget& widget, const char* name, int left, int top, int width, int height) {
    widget.setObjectName(QString::fromLatin1(name));
    widget.setGeometry(left, top, width, height);
}

QFont withPixelSize(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

// A condensed face keeps each caption inside the box the original gave it;
// the system's usual faces are wider than the one it was laid out for.
QFont windowFont(QFont font) {
    font.setPixelSize(kWindowFontPixels);
    font.setStretch(QFont::Condensed);
    return font;
}

}  // namespace

MainWindow::MainWindow(UserPrompts& prompts, MidiOut& midiOut, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      prompts_(prompts, [this] { showControls(); }),
      app_(prompts_, midiOut) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Chirpomat " CHIRPOMAT_VERSION));
    setFont(windowFont(font()));
    setFixedSize(641, 313);
    placeControls();
    arrangeTabOrder();
    showControls();
    connectHandlers();
}

void MainWindow::placeControls() {
    place(button2_, "Button2", 8, 8, 75, 25);
    button2_.setText(QStringLiteral("Открыть"));
    place(button1_, "Button1", 120, 8, 113, 25);
    button1_.setText(QStringLiteral("Конвертировать"));
    place(listBox1_, "ListBox1", 8, 40, 225, 265);

    place(label2_, "Label2", 240, 8, 48, 13);
    label2_.setText(QStringLiteral("Скорость"));
    place(comboBox2_, "ComboBox2", 240, 24, 121, 21);
    comboBox2_.setEditable(true);
    // Wide enough for the speed caption, which replaces the short start text.
    place(label1_, "Label1", 240, 48, 145, 13);
    place(label3_, "Label3", 240, 64, 110, 13);
    label3_.setText(QStringLiteral("Константы на выходе"));
    place(radioButton1_, "RadioButton1", 240, 80, 57, 17);
    radioButton1_.setText(QStringLiteral("DB/DW"));
    place(radioButton2_, "RadioButton2", 304, 80, 81, 17);
    radioButton2_.setText(QStringLiteral(".byte/.word"));

    place(label4_, "Label4", 240, 104, 97, 13);
    label4_.setText(QStringLiteral("Транспонирование"));
    place(edit3_, "Edit3", 240, 120, 145, 21);
    place(label5_, "Label5", 240, 152, 88, 13);
    label5_.setText(QStringLiteral("Памяти доступно"));
    place(edit8_, "Edit8", 336, 152, 49, 21);
    place(label6_, "Label6", 240, 184, 76, 13);
    label6_.setText(QStringLiteral("Начать с такта"));
    place(edit1_, "Edit1", 336, 176, 49, 21);
    place(checkBox4_, "CheckBox4", 240, 208, 145, 17);
    checkBox4_.setText(QStringLiteral("Преодоление переполнения"));
    checkBox4_.setFont(withPixelSize(font(), kSmallFontPixels));

    place(label7_, "Label7", 256, 240, 101, 13);
    label7_.setText(QStringLiteral("Смещение выборки"));
    place(trackBar1_, "TrackBar1", 232, 256, 161, 25);
    trackBar1_.setRange(0, 99);
    trackBar1_.setTickPosition(QSlider::TicksBelow);
    trackBar1_.setTickInterval(10);
    place(label8_, "Label8", 240, 296, 136, 13);
    label8_.setText(QStringLiteral("Chirpomat " CHIRPOMAT_VERSION));

    place(checkBox2_, "CheckBox2", 392, 16, 73, 17);
    checkBox2_.setText(QStringLiteral("Барабаны"));
    place(checkBox3_, "CheckBox3", 464, 16, 137, 17);
    checkBox3_.setText(QStringLiteral("Только барабаны"));

    place(groupBox1_, "GroupBox1", 392, 40, 241, 265);
    place(checkBox1_, "CheckBox1", 8, 16, 92, 17);
    checkBox1_.setText(QStringLiteral("Использовать"));
    place(button8_, "Button8", 104, 16, 33, 17);
    button8_.setText(QStringLiteral("Тест"));
    place(button3_, "Button3", 176, 16, 57, 17);
    button3_.setText(QStringLiteral("Справка"));
    place(comboBox1_, "ComboBox1", 8, 32, 169, 21);
    comboBox1_.setEditable(true);
    place(button4_, "Button4", 176, 32, 57, 17);
    button4_.setText(QStringLiteral("Добавить"));
    place(memo2_, "Memo2", 8, 56, 225, 201);
    memo2_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo2_.setFont(withPixelSize(font(), kMemoFontPixels));
    memo2_.setTabChangesFocus(true);
    place(button7_, "Button7", 8, 56, 41, 17);
    button7_.setText(QStringLiteral("Сохр."));
    button7_.hide();
    place(button6_, "Button6", 48, 56, 99, 17);
    button6_.setText(QStringLiteral("Очистить всё"));
    button6_.hide();

    // A typed step or template name is only text; it must not become an item.
    comboBox2_.setInsertPolicy(QComboBox::NoInsert);
    comboBox1_.setInsertPolicy(QComboBox::NoInsert);
}

void MainWindow::arrangeTabOrder() {
    QWidget* const order[] = {
        &button1_,   &button2_,      &comboBox2_, &radioButton1_, &radioButton2_, &edit3_,
        &checkBox1_, &memo2_,        &button7_,   &button6_,      &button8_,      &comboBox1_,
        &button4_,   &button3_,      &edit1_,     &checkBox2_,    &checkBox3_,    &listBox1_,
        &edit8_,     &checkBox4_,    &trackBar1_,
    };
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
    button1_.setFocus();
}

void MainWindow::connectHandlers() {
    const auto onClick = [this](QPushButton& button, Handler handler) {
        connect(&button, &QPushButton::clicked, this, [this, handler] { run(handler); });
    };
    onClick(button2_, &Application::openSong);
    onClick(button1_, &Application::convert);
    onClick(button7_, &Application::storeEditedInstrument);
    onClick(button4_, &Application::addTemplate);
    onClick(button3_, &Application::showHelp);
    onClick(button6_, &Application::clearCounters);
    connect(&button8_, &QPushButton::pressed, this, [this] { run(&Application::startPreview); });
    connect(&button8_, &QPushButton::released, this, [this] { run(&Application::stopPreview); });

    connect(&listBox1_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) run([this, row] { app_.chooseInstrument(row); });
    });
    connect(&comboBox2_, &QComboBox::activated, this, [this] { run(&Application::showStepSpeed); });
    connect(&comboBox1_, &QComboBox::activated, this, [this] { run(&Application::loadTemplate); });

    // Tab enters the pair of radio buttons at the checked one, as in the
    // original; the arrow keys still move between them.
    const auto tabStopOnChecked = [this] {
        for (QRadioButton* radio : {&radioButton1_, &radioButton2_}) {
            radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    connect(&radioButton1_, &QRadioButton::toggled, this, tabStopOnChecked);
    tabStopOnChecked();
}

void MainWindow::run(Handler handler) {
    run([this, handler] { (app_.*handler)(); });
}

void MainWindow::run(const std::function<void()>& command) {
    readWidgets();
    app_.dispatch(command);
    showControls();
}

void MainWindow::start() { run(&Application::startUp); }

void MainWindow::finish() { run(&Application::shutDown); }

void MainWindow::open() { run(&Application::openSong); }

}  // namespace chirpomat::gui
