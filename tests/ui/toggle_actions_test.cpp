#include "screen_reader.h"
#include "ui/toggle_actions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Two radios of one group, each counting the times it acted.
struct Radios {
    Radios() {
        for (auto [radio, count] : {std::pair{&first, &firstActs}, std::pair{&second, &secondActs}})
            ui::onChosen(*radio, [count = count] { ++*count; });
        ui::setCheckedQuietly(first, true);
        auto* column = new QVBoxLayout(&form); // the arrows move by position
        column->addWidget(&first);
        column->addWidget(&second);
    }
    QDialog form;
    QRadioButton first{"First", &form};
    QRadioButton second{"Second", &form};
    int firstActs = 0;
    int secondActs = 0;
};

TEST(ToggleActions, ARadioActsHoweverTheOperatorChoosesIt) {
    Radios r;
    EXPECT_EQ(r.firstActs, 0) << "a state set by the program starts nothing";

    toggleAsScreenReader(r.second);
    EXPECT_TRUE(r.second.isChecked());
    EXPECT_EQ(r.secondActs, 1);

    r.first.click();
    EXPECT_EQ(r.firstActs, 1) << "one action for a click that changes the state";
    r.first.click();
    EXPECT_EQ(r.firstActs, 2) << "a click on the checked radio acts again";

    r.form.show();
    QApplication::setActiveWindow(&r.form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&r.form));
    r.second.setFocus();
    QTest::keyClick(&r.second, Qt::Key_Space);
    EXPECT_EQ(r.secondActs, 2);
    QTest::keyClick(&r.second, Qt::Key_Up); // the arrow moves the choice to the first radio
    EXPECT_TRUE(r.first.isChecked());
    EXPECT_EQ(r.firstActs, 3);
    EXPECT_EQ(r.secondActs, 2) << "the radio that went off did nothing";

    ui::setCheckedQuietly(r.second, true);
    EXPECT_EQ(r.secondActs, 2);
    // After a Toggle, the next click on the same radio still counts.
    toggleAsScreenReader(r.first);
    r.first.click();
    EXPECT_EQ(r.firstActs, 5);
}

TEST(ToggleActions, ARadioInAnExclusiveGroupToo) {
    QDialog form;
    QRadioButton a{"A", &form}, b{"B", &form};
    QButtonGroup group;
    group.addButton(&a);
    group.addButton(&b);
    std::vector<char> acted;
    ui::onChosen(a, [&] { acted.push_back('a'); });
    ui::onChosen(b, [&] { acted.push_back('b'); });
    toggleAsScreenReader(b);
    b.click();
    toggleAsScreenReader(a);
    EXPECT_EQ(acted, (std::vector<char>{'b', 'b', 'a'}));
}

TEST(ToggleActions, ACheckBoxActsOnEachChangeOfTheOperatorsOnly) {
    QCheckBox box("Count Show");
    std::vector<bool> acted;
    ui::onToggled(box, [&](bool checked) { acted.push_back(checked); });
    box.click();
    toggleAsScreenReader(box);
    ui::setCheckedQuietly(box, true);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(acted, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(box.isChecked());
}

} // namespace
