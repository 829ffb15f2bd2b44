// The input box: its caption and prompt shown inside it, the typed text answered on OK only.
#include "cadcam/InputBox.h"

#include "common/ModalScript.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Four cases vary the labels and the closing key. An empty caption, or one equal to the prompt,
// must leave a single label; the cancelled case types "42" as well but must keep "old".
TEST(InputBoxTest, ShowsCaptionAndPromptAndAnswersOnlyOnOk) {
    struct TCase {
        const char *caption, *prompt;
        bool ok;
        QStringList shown;
        const char *value;
    } const cases[] = {
        {"Please input machine number：",
         "Machine No.：",
         true,
         {"Please input machine number：", "Machine No.："},
         "old42"},
        {"Cut in setting", "Cut in length(mm)", false, {"Cut in setting", "Cut in length(mm)"}, "old"},
        {"", "Input material:", true, {"Input material:"}, "old42"},
        {"Same", "Same", true, {"Same"}, "old42"},
    };
    for (const TCase &c : cases) {
        QStringList shown;
        // The script is set up before ShowInputBox, which returns only after the dialog has
        // closed.
        TModalScript script([&](QDialog &d) {
            shown = ShownLabelTexts(d);
            auto *edit = d.findChild<QLineEdit *>("ValueEdit");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), QStringLiteral("old"));
            // End drops a selection and puts the cursor last, so typing appends to give "old42"
            // instead of replacing "old".
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClicks(edit, "42");
            QTest::keyClick(edit, c.ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        std::string value = "old";
        EXPECT_EQ(ShowInputBox(nullptr, c.caption, c.prompt, value), c.ok) << c.caption;
        // Without this, a script that never ran would leave its inner checks silently unexecuted.
        EXPECT_TRUE(script.Ran());
        EXPECT_EQ(shown, c.shown) << c.caption;
        EXPECT_EQ(value, c.value) << c.caption;
    }
}

} // namespace
