// Page forms and split forms.

#include <QSplitter>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/toolkit/recorder.h"
#include "toolkit/peers.h"
#include "toolkit/testing.h"

namespace toolkit_test {
namespace {

// Builds an index form of 400 by 300 with four tab labels and three button children. Child N has
// WSNuserValue N and shows when the form's value is N - 1, so value 0 shows child1 and value 2
// shows child3. The fourth tab has no child.
class PageFormTest : public testing::Test {
  protected:
    void SetUp() override {
        runs().clear();
        window = make<WSCmainWindow>(nullptr, "window");
        window->setProperty(WSNexit, 0);
        form = make<WSCindexForm>(window, "form");
        form->setProperty(WSNwidth, 400);
        form->setProperty(WSNheight, 300);
        form->setProperty(WSNmenuItems, "Description,Vote,Neibourgh,Discussion");
        for (long page = 1; page <= 3; ++page) {
            std::string name = "child" + std::to_string(page);
            auto* child = make<WSCvbtn>(form, name.c_str());
            child->setProperty(WSNuserValue, page);
            child->setProperty(WSNy, 30);
            children.push_back(child);
        }
        // The procedure records each value change as a "value" call whose text is the new page
        // number.
        form->addProcedureV("new_ep", "seen_value", seen_value, WSEV_VALUE_CH);
        window->setVisible(true);
    }
    void TearDown() override { delete window; }
    // Reads the Qt widget's visibility, which page switching changes while the child's own WSNvis
    // stays 1.
    std::vector<bool> shown() const {
        std::vector<bool> result;
        for (WSCbase* child : children) {
            result.push_back(child->peer()->widget()->isVisible());
        }
        return result;
    }
    WSCmainWindow* window = nullptr;
    WSCindexForm* form = nullptr;
    std::vector<WSCbase*> children;
};

TEST_F(PageFormTest, ShowsTheChildrenOfTheCurrentPageOnly) {
    EXPECT_EQ(form->getProperty(WSNvalue).getLong(), 0);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    // Setting WSNvalue to 2 shows only child3.
    form->setProperty(WSNvalue, 2);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(runs().empty());  // a program set runs nothing
    // Switching pages leaves the children's own visibility alone.
    for (WSCbase* child : children) {
        EXPECT_EQ(child->getProperty(WSNvis).getLong(), 1);
    }
    EXPECT_EQ(children[0]->getProperty(WSNy).getLong(), 30);
}

TEST_F(PageFormTest, ChoosingATabRunsValueChangeOnceAlsoForTheCurrentTab) {
    // Choosing tab 2 twice runs the procedure twice, because the tab that is already current is
    // not skipped.
    wstest::choose_tab(form, 2);
    wstest::choose_tab(form, 2);
    wstest::choose_tab(form, 0);
    EXPECT_EQ(runs(), (std::vector<Call>{
                          {"value", form, "2"}, {"value", form, "2"}, {"value", form, "0"}}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
}

TEST_F(PageFormTest, TheKeyboardChoosesTabsToo) {
    QTabBar* bar = form->peer()->widget()->findChild<QTabBar*>();
    // From the first tab, Right moves to tab 1, which is recorded as value "1".
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(runs(), (std::vector<Call>{{"value", form, "1"}}));
}

TEST_F(PageFormTest, AMouseClickOnATabIsAChoice) {
    QTabBar* bar = form->peer()->widget()->findChild<QTabBar*>();
    // Tab 3 is the fourth label, which has no child, and each click on it still records a run.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    EXPECT_EQ(runs(), (std::vector<Call>{{"value", form, "3"}, {"value", form, "3"}}));
}

TEST_F(PageFormTest, AHiddenChildStaysHiddenOnItsPage) {
    // Hidden by WSNvis before its page is chosen, child2 stays hidden on page 1. Showing it again
    // while page 1 is current makes it appear.
    children[1]->setProperty(WSNvis, 0);
    wstest::choose_tab(form, 1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    children[1]->setProperty(WSNvis, 1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
}

TEST(SplitForm, ChildrenFillThePanesAtTheBarPositions) {
    auto* window = make<WSCmainWindow>(nullptr, "window");
    window->setProperty(WSNexit, 0);
    auto* split = make<WSCsform>(window, "split");
    split->setProperty(WSNwidth, 800);
    split->setProperty(WSNheight, 450);
    // Bars at 200 and 600 across 800 pixels give panes of about 200, 400 and 200, within 8 for the
    // bars' own width.
    split->setProperty(WSNbarValue, "200,600");
    std::vector<WSCform*> panes;
    for (const char* name : {"left", "middle", "right"}) {
        auto* pane = make<WSCform>(split, name);
        pane->setProperty(WSNx, 4);
        pane->setProperty(WSNy, 4);
        panes.push_back(pane);
    }
    // Anchored 4 from each side of the middle pane, the label's width is that pane's width minus
    // 8.
    auto* inner = make<WSCvlabel>(panes[1], "inner");
    inner->setProperty(WSNanchorLeftFlag, 1);
    inner->setProperty(WSNanchorRightFlag, 1);
    inner->setProperty(WSNanchorLeft, 4);
    inner->setProperty(WSNanchorRight, 4);
    auto* splitter = wsi::widget_of<QSplitter>(split);
    EXPECT_EQ(splitter->count(), 3);
    EXPECT_EQ(splitter->orientation(), Qt::Horizontal);
    QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 3);
    // The bars take their own width out of the panes.
    EXPECT_NEAR(sizes[0], 200, 8);
    EXPECT_NEAR(sizes[1], 400, 8);
    EXPECT_NEAR(sizes[2], 200, 8);
    // The middle pane takes its splitter size as its width and the form's full height of 450.
    EXPECT_EQ(panes[1]->getProperty(WSNwidth).getLong(), sizes[1]);
    EXPECT_EQ(panes[1]->getProperty(WSNheight).getLong(), 450);
    EXPECT_EQ(inner->getProperty(WSNwidth).getLong(), sizes[1] - 8);
    // Orientation 0 turns the splitter vertical, and WSNbarWidth becomes the Qt handle width.
    split->setProperty(WSNorientation, 0);
    split->setProperty(WSNbarWidth, 8);
    split->setProperty(WSNmargin, 0);
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(splitter->handleWidth(), 8);
    delete window;
}

}  // namespace
}  // namespace toolkit_test
