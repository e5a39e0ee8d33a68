#include "state/pass_settings.h"

#include "state/errors.h"
#include "state/exact_math.h"
#include "state/records.h"

namespace chirpomat {

std::int32_t rowsPerBarFor(std::int32_t division, std::int32_t shag) {
    if (shag == 0) throw Error("Division by zero");
    const std::int32_t rows = wrap32(std::int64_t{division} * 4 / shag);
    checkStep(shag, rows);
    return rows;
}

void checkStep(std::int32_t shag, std::int32_t rowsperbar) {
    if (shag == 0) throw Error("Division by zero");
    const std::string start = "Шаг " + std::to_string(shag);
    const std::string rows = ": в такте " + std::to_string(rowsperbar) + " строк";
    if (rowsperbar > kMaxRowsPerBar) {
        throw LimitError(start + " слишком мелкий" + rows + ", а помещается не больше " +
                         std::to_string(kMaxRowsPerBar));
    }
    if (shag < 0 || rowsperbar <= 0) {
        throw LimitError(start + " слишком крупный" + rows + ", а нужна хотя бы одна");
    }
}

}  // namespace chirpomat
