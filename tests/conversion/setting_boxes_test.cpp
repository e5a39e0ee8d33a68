/*
 * Checks the table of conversion settings and the text boxes that stand for them in a front end. A
 * request goes into the boxes through showInBoxes and comes back in two ways: requestFromBoxes
 * throws at a box it cannot read, while shownRequest puts the default budget in place of a bad
 * one. refusedBox names the box that requestFromBoxes would throw at, so the tests run both on the
 * same input and expect them to agree. The step has no box and is handed over as separate text.
 */
#include "conversion/setting_boxes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>

#include "base/errors.h"
#include "support/case_names.h"

namespace chirpomat {
namespace {

constexpr std::int32_t kDivision = 96;

// Every setting in the table is complete, so that a row added with a field
// left out fails here rather than in one front end.
TEST(ConversionSettingsTable, EverySettingHasEveryField) {
    // Inserting a duplicate gives false in .second, which is how a key, page id, option name or
    // place used twice is caught.
    std::set<std::string_view> keys, pageIds, options;
    std::set<int> places;
    for (const ConversionSetting& setting : kConversionSettings) {
        SCOPED_TRACE(setting.key);
        EXPECT_TRUE(keys.insert(setting.key).second);
        EXPECT_TRUE(pageIds.insert(setting.pageId).second);
        EXPECT_NE(setting.get, nullptr);
        EXPECT_NE(setting.set, nullptr);
        EXPECT_NE(setting.caption, nullptr);
        // The first slot must hold an option; later ones may be empty and are skipped below.
        EXPECT_FALSE(setting.options[0].name.empty());
        if (setting.kind == SettingKind::wholeNumber) {
            EXPECT_LE(setting.least, setting.most);
        }
        EXPECT_EQ(setting.fileRefusal != nullptr, setting.kind == SettingKind::choice);
        // Only the step is offered from a list of the song's own.
        EXPECT_EQ(std::holds_alternative<std::monostate>(setting.box), setting.key == "step");
        for (const SettingOption& option : setting.options) {
            if (option.name.empty()) continue;
            EXPECT_TRUE(option.name.starts_with("--")) << option.name;
            EXPECT_TRUE(options.insert(option.name).second) << option.name;
            EXPECT_TRUE(places.insert(option.place).second) << option.name;
            EXPECT_FALSE(option.manual.empty()) << option.name;
            EXPECT_NE(std::string_view(option.help), "") << option.name;
            EXPECT_EQ(option.takes.empty(), setting.kind != SettingKind::wholeNumber);
            // A refusal text goes with the least check and with no other.
            EXPECT_EQ(option.check == OptionCheck::least, option.refusal != nullptr);
        }
    }
    // The options' places run 1, 2, ... with none left out.
    ASSERT_FALSE(places.empty());
    // The places are distinct, so three of them running from 1 to 3 can be nothing but 1, 2 and 3.
    EXPECT_EQ(*places.begin(), 1);
    EXPECT_EQ(*places.rbegin(), static_cast<int>(places.size()));
}

// What the boxes show of a request is read back as the same request: each
// setting's box and its member are the same setting.
struct RoundTrip {
    std::string name;
    ConversionRequest request;
};

ConversionRequest with(void (*change)(ConversionRequest&)) {
    ConversionRequest request;
    // The round trip reads this optional step without checking it, so it is set before the change
    // is applied.
    request.step = 24;
    change(request);
    return request;
}

class BoxesRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BoxesRoundTrip, ShownBoxesGiveTheRequestBack) {
    const ConversionRequest& wanted = GetParam().request;
    SettingBoxes boxes;
    // The last argument lets the budget be written too; without it a budget of 1234 would not
    // reach its box.
    showInBoxes(boxes, wanted, true);
    EXPECT_EQ(requestFromBoxes(boxes, std::to_string(*wanted.step), kDivision), wanted);
    ConversionRequest shown = shownRequest(boxes);
    // The boxes carry no step, so it is copied over before the two requests are compared.
    shown.step = wanted.step;
    EXPECT_EQ(shown, wanted);
}

INSTANTIATE_TEST_SUITE_P(Settings, BoxesRoundTrip,
                         ::testing::Values(RoundTrip{"defaults", with([](ConversionRequest&) {})},
                                           RoundTrip{"every setting changed",
                                                     with([](ConversionRequest& r) {
                                                         r.transposition = -7;
                                                         r.budget = 1234;
                                                         r.startBar = 3;
                                                         r.offsetPercent = 99;
                                                         r.directives = ByteDirectives::db;
                                                         r.drums = false;
                                                         r.takeover = true;
                                                     })},
                                           RoundTrip{"drums only", with([](ConversionRequest& r) {
                                                         r.drumsOnly = true;
                                                     })}),
                         test::CaseName{});

TEST(SettingBoxes, AreReadInTheOrderTheOriginalReadThem) {
    SettingBoxes boxes;
    boxes.transposeText = "x";
    boxes.startBarText = "-1";
    // Both boxes are bad, and the type thrown tells which was read first: ConvertError for text
    // that is no number, plain Error for a start bar below 0. ConvertError is an Error as well, so
    // its handler has to come first.
    try {
        requestFromBoxes(boxes, "24", kDivision);
        FAIL() << "a start bar below 0 was taken";
    } catch (const ConvertError&) {
        FAIL() << "the transposition was read before the start bar";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Начать с такта: ожидается число тактов от 0, а не -1");
    }
    boxes.startBarText = "0";
    boxes.budgetText = "";
    EXPECT_THROW(requestFromBoxes(boxes, "not a step", kDivision), ConvertError);
}

// The box a front end points the person at, and the message naming it:
// the first bad one in reading order, as requestFromBoxes reports it.
struct Refusal {
    const char* name;
    SettingBoxes boxes;
    const char* step;
    std::optional<std::string_view> pageId;  // none: every box reads
    // null: just the caption at the front is checked
    const char* message;
};

// The pointer to member picks the one box to spoil; the rest keep their defaults, which the first
// case below shows to be readable.
SettingBoxes boxesWith(std::string SettingBoxes::*field, const char* text) {
    SettingBoxes boxes;
    boxes.*field = text;
    return boxes;
}

TEST(SettingBoxes, NameTheBoxTheyRefuse) {
    SettingBoxes twoBad = boxesWith(&SettingBoxes::transposeText, "12abc");
    // Spoils a second box that is read before the transposition, so the budget is the one to be
    // named.
    twoBad.budgetText = "";
    const Refusal cases[] = {
        {"all good", SettingBoxes{}, "24", std::nullopt, ""},
        {"transposition", boxesWith(&SettingBoxes::transposeText, "12abc"), "24", "transpose",
         "Транспонирование: '12abc' is not a valid integer value"},
        {"empty budget", boxesWith(&SettingBoxes::budgetText, ""), "24", "budget",
         "Памяти доступно: '' is not a valid integer value"},
        {"the first of two in reading order", twoBad, "24", "budget",
         "Памяти доступно: '' is not a valid integer value"},
        // Its own refusal names the box already, and is not named twice.
        {"start bar below 0", boxesWith(&SettingBoxes::startBarText, "-1"), "24", "start-bar",
         "Начать с такта: ожидается число тактов от 0, а не -1"},
        {"a step no bar holds", SettingBoxes{}, "0", "step", nullptr},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RefusedBox> refused = refusedBox(c.boxes, c.step, kDivision);
        // Stops here on a mismatch, since the page id is read below without a further check.
        ASSERT_EQ(refused.has_value(), c.pageId.has_value());
        if (!refused) {
            // No refused box must mean a request can be made, just as a refused one must mean a
            // throw.
            EXPECT_NO_THROW(requestFromBoxes(c.boxes, c.step, kDivision));
            continue;
        }
        EXPECT_EQ(refused->pageId, *c.pageId);
        if (c.message != nullptr) {
            EXPECT_EQ(refused->message, c.message);
        } else {
            EXPECT_THAT(refused->message, ::testing::StartsWith("Скорость: "));
        }
        EXPECT_THROW(requestFromBoxes(c.boxes, c.step, kDivision), Error);
    }
}

TEST(SettingBoxes, RefuseAStepNoBarHolds) {
    EXPECT_THROW(requestFromBoxes(SettingBoxes{}, "0", kDivision), Error);
    EXPECT_EQ(requestFromBoxes(SettingBoxes{}, "24", kDivision).step, 24);
}

TEST(SettingBoxes, KeepTheTextAsTypedWhereTheNumberIsTheSame) {
    SettingBoxes boxes;
    boxes.transposeText = "+2";
    boxes.startBarText = "007";
    boxes.budgetText = "not a number";
    // Text that is no number does not throw here: the budget becomes kDefaultBudget, while "+2" is
    // read as 2.
    ConversionRequest request = shownRequest(boxes);
    EXPECT_EQ(request.transposition, 2);
    EXPECT_EQ(request.budget, kDefaultBudget);
    request.startBar = 8;
    request.budget = 500;
    // "+2" still means the request's 2 and stays as typed; "007" means 7 and the request now has
    // 8, so that box is rewritten.
    showInBoxes(boxes, request, false);
    EXPECT_EQ(boxes.transposeText, "+2");
    EXPECT_EQ(boxes.startBarText, "8");
    // set.txt's budget stands unless a settings file gives one.
    EXPECT_EQ(boxes.budgetText, "not a number");
    showInBoxes(boxes, request, true);
    EXPECT_EQ(boxes.budgetText, "500");
}

TEST(SettingBoxes, StartFromSetTxtOverTheDefaults) {
    // The flag picks the byte directives, true for db and false for dotByte; the transposition
    // keeps its default.
    const SettingBoxes boxes = savedStartBoxes("16000", true);
    EXPECT_EQ(boxes.budgetText, "16000");
    EXPECT_EQ(boxes.byteDirectives, ByteDirectives::db);
    EXPECT_EQ(boxes.transposeText, SettingBoxes{}.transposeText);
    EXPECT_EQ(savedStartBoxes("", false).byteDirectives, ByteDirectives::dotByte);
}

}  // namespace
}  // namespace chirpomat
