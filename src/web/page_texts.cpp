#include "page_texts.h"

#include <array>

#include "base/translation.h"

namespace chirpomat::web {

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
        PageText{"converting", trLater("Идёт конвертация…")},
        PageText{"writing-wav", trLater("Идёт запись звука…")},
    };
    return kTexts;
}

}  // namespace chirpomat::web
