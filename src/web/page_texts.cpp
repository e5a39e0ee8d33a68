/*
 * Holds the page's fixed captions and notices as one table of keys and original texts. The table
 * is built at compile time and handed out as a view, so a call copies and translates nothing. The
 * texts are only marked for translation here, and whoever shows one looks it up by its original.
 * Changing an original therefore also changes the key its translation is found under, while
 * changing a page key breaks the tie to the HTML that names it.
 */
#include "page_texts.h"

#include <array>

#include "base/translation.h"

namespace chirpomat::web {

// The order of the entries carries no meaning, as each has its own key. A new text needs just a
// new line, since the array's size is deduced from its entries.
std::span<const PageText> pageTexts() {
    // The window's own captions where the page has the same control, so the
    // two read alike in every language; the settings' come with the settings.
    static constexpr std::array kTexts{
        PageText{"open", trLater("Открыть")},
        PageText{"convert", trLater("Конвертировать")},
        PageText{"use", trLater("Использовать")},
        PageText{"play", trLater("Играть")},
        PageText{"stop", trLater("Стоп")},
        PageText{"help-1", trLater("1-ое число - смещение в полутонах")},
        PageText{"help-2", trLater("2-ое  ...  - минимальный уровень громкости для игры голоса")},
        PageText{"help-3", trLater("3-ое  ...  - байт питча")},
        PageText{"help-4", trLater("4-ое  ...  - задержка перед началом игры голоса")},
        PageText{"help-5", trLater("5-ое  ...  - максимамльное время звучания голоса (0 - вечно)")},
        PageText{"nothing-lost", trLater("Ничего не потеряно")},
        PageText{"cancel", trLater("Отмена")},
        // The page's own.
        PageText{"drop", trLater("Выберите MIDI-файл или перетащите его сюда")},
        PageText{"instruments", trLater("Инструменты")},
        PageText{"voice-lines", trLater("Голоса инструмента")},
        PageText{"losses", trLater("Потерянные ноты")},
        PageText{"download-asm", trLater("Скачать music.asm")},
        PageText{"download-json", trLater("Скачать отчёт (JSON)")},
        PageText{"download-wav", trLater("Скачать звук (WAV)")},
        PageText{"import-settings", trLater("Загрузить настройки песни")},
        PageText{"export-settings", trLater("Сохранить настройки песни")},
        PageText{"local", trLater("Песня не покидает браузер: всё делается на этой странице.")},
        PageText{"no-audio", trLater("Браузер не даёт играть звук")},
        PageText{"loading", trLater("Загрузка…")},
        PageText{
            "serve-hint",
            trLater("Открытая как файл, страница не может загрузить свои модули. Откройте её "
                    "через веб-сервер: например, запустите «python3 -m http.server» в её папке "
                    "и откройте http://localhost:8000/ (в исходниках: scripts/serve-web.sh).")},
        PageText{"stale", trLater("Настройки изменились после конвертирования: результат устарел")},
        PageText{"restored", trLater("Настройки этой песни восстановлены")},
        PageText{"reread", trLater("Песня изменилась на диске и прочитана заново")},
        PageText{"converting", trLater("Идёт конвертация…")},
        PageText{"writing-wav", trLater("Идёт запись звука…")},
    };
    // The array is static, so the span and the pointers in it stay valid for the whole run and a
    // caller may keep them.
    return kTexts;
}

}  // namespace chirpomat::web
