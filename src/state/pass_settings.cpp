/*
 * Works out the rows in a bar from the step and throws when there would be none or more than the
 * limit.
 */
#include "state/pass_settings.h"

#include "base/errors.h"
#include "base/exact_math.h"
#include "base/translation.h"
#include "state/records.h"

namespace chirpomat {

std::int32_t rowsPerBarFor(std::int32_t division, std::int32_t step) {
    if (step == 0) throw Error(tr("Division by zero"));
    // Division 480 with step 120 gives 1920 / 120 = 16 rows; multiplying in 64 bits keeps a large
    // division from overflowing.
    const std::int32_t rows = wrap32(std::int64_t{division} * 4 / step);
    checkStep(step, rows);
    return rows;
}

void checkStep(std::int32_t step, std::int32_t rowsPerBar) {
    if (step == 0) throw Error(tr("Division by zero"));
    const std::string stepText = std::to_string(step);
    const std::string rows = std::to_string(rowsPerBar);
    if (rowsPerBar > kMaxRowsPerBar) {
        throw LimitError(
            trFormat("Шаг {} слишком мелкий: в такте {} строк, а помещается не больше {}",
                     {stepText, rows, std::to_string(kMaxRowsPerBar)}));
    }
    // A step longer than the bar ends here: 384 / 400 truncates to 0 rows.
    if (step < 0 || rowsPerBar <= 0) {
        throw LimitError(trFormat("Шаг {} слишком крупный: в такте {} строк, а нужна хотя бы одна",
                                  {stepText, rows}));
    }
}

}  // namespace chirpomat
