#include "state/pass_settings.h"

#include "base/errors.h"
#include "base/exact_math.h"
#include "base/translation.h"
#include "state/records.h"

namespace chirpomat {

std::int32_t rowsPerBarFor(std::int32_t division, std::int32_t shag) {
    if (shag == 0) throw Error(tr("Division by zero"));
    const std::int32_t rows = wrap32(std::int64_t{division} * 4 / shag);
    checkStep(shag, rows);
    return rows;
}

void checkStep(std::int32_t shag, std::int32_t rowsperbar) {
    if (shag == 0) throw Error(tr("Division by zero"));
    const std::string step = std::to_string(shag);
    const std::string rows = std::to_string(rowsperbar);
    if (rowsperbar > kMaxRowsPerBar) {
        throw LimitError(
            trFormat("Шаг {} слишком мелкий: в такте {} строк, а помещается не больше {}",
                     {step, rows, std::to_string(kMaxRowsPerBar)}));
    }
    if (shag < 0 || rowsperbar <= 0) {
        throw LimitError(trFormat("Шаг {} слишком крупный: в такте {} строк, а нужна хотя бы одна",
                                  {step, rows}));
    }
}

}  // namespace chirpomat
