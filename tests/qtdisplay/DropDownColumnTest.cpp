// The drop-down list's column as its format "400L(2)|M@s100@" draws it: 400
// units wide, a vertical line at its right edge, and an edge the user can
// drag to change the width, without choosing a row or closing the pop-up.

#include "TreeWindowFixture.h"

#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

namespace {

namespace C = qurvo::Control;

// Opens the drop-down's pop-up before each test, then checks its single column through header
// geometry, grabbed pixels and simulated mouse moves. Both tests ask the header where the column
// ends and count the rows that show the line colour at that x. The combo and view pointers are
// shared state filled during set-up, and the view can be fetched only after the pop-up has opened.
class TreeWindowDropDown : public TreeWindowTest {
protected:
    void SetUp() override
    {
        TreeWindowTest::SetUp();
        combo = qobject_cast<QComboBox*>(widget(C::List2));
        ASSERT_NE(combo, nullptr);
        // The pop-up is made when it first opens.
        combo->showPopup();
        QApplication::processEvents();
        view = qobject_cast<QTreeView*>(combo->view());
        ASSERT_NE(view, nullptr) << "the pop-up is a view with columns";
        ASSERT_TRUE(view->isVisible());
    }

    void TearDown() override
    {
        // The pointer is null when set-up failed early, and tear-down runs even then.
        if (combo)
            combo->hidePopup();
        TreeWindowTest::TearDown();
    }

    // The last pixel column inside the section: one that starts at 0 and is 300 wide ends at 299.
    // It is worked out afresh on each call, so it follows a drag.
    int edge() const { return view->header()->sectionViewportPosition(0) + view->header()->sectionSize(0) - 1; }
    int rowMiddle(int row) const { return view->visualRect(view->model()->index(row, 0)).center().y(); }

    // Rows whose pixel at x is the border's colour.
    int rowsWithLineAt(const QImage& picture, int x) const
    {
        // The match is exact, so x must be precisely the line's column; a neighbouring pixel does
        // not count.
        QRgb line = view->palette().color(QPalette::Dark).rgb();
        int n = 0;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            n += picture.pixel(x, rowMiddle(row)) == line;
        return n;
    }

    QComboBox* combo = nullptr;
    QTreeView* view = nullptr;
};

TEST_F(TreeWindowDropDown, ColumnIsItsDeclaredWidthWithALineAtItsRightEdge)
{
    EXPECT_EQ(view->header()->sectionSize(0), px(400));
    EXPECT_TRUE(view->header()->isHidden()) << "the format has no header";
    ASSERT_LT(edge(), view->viewport()->width()) << "the pop-up opens wide enough to show the edge";
    QColor line = view->palette().color(QPalette::Dark);
    QColor base = view->palette().color(QPalette::Base);
    // If the line and the row background were nearly the same grey, the pixel counts below would
    // prove nothing.
    ASSERT_GT(qGray(base.rgb()) - qGray(line.rgb()), 40) << "a line that can be seen on the rows";

    QImage picture = view->viewport()->grab().toImage();
    save(view->window()->grab().toImage(), "drop-down-column");
    const int rows = view->model()->rowCount();
    ASSERT_EQ(rows, 18);
    EXPECT_EQ(rowsWithLineAt(picture, edge()), rows) << "the line runs down the whole column";
    EXPECT_EQ(rowsWithLineAt(picture, edge() - 3), 0) << "inside the column: the rows";
    // Reading a pixel outside the image gives no valid colour, so the room is checked before the
    // count.
    ASSERT_LT(edge() + 2, picture.width()) << "room beyond the edge";
    EXPECT_EQ(rowsWithLineAt(picture, edge() + 2), 0) << "beyond the column";
}

TEST_F(TreeWindowDropDown, UserDragsTheRightEdgeToChangeTheWidth)
{
    EXPECT_EQ(view->header()->sectionResizeMode(0), QHeaderView::Interactive);
    const int before = view->header()->sectionSize(0);
    const int y = rowMiddle(3);
    const int current = combo->currentIndex();
    QWidget* port = view->viewport();

    // Starting away from the edge proves that the split cursor comes from reaching the edge and is
    // not there all the time.
    QTest::mouseMove(port, QPoint(edge() - 40, y));
    EXPECT_NE(port->cursor().shape(), Qt::SplitHCursor) << "away from the edge";
    QTest::mouseMove(port, QPoint(edge(), y));
    EXPECT_EQ(port->cursor().shape(), Qt::SplitHCursor) << "the pointer shows the edge can be dragged";

    // The old edge is kept in a variable because edge() gives a new answer once the section is
    // resized, and the checks after the drag need both places.
    const int from = edge();
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(from, y));
    QTest::mouseMove(port, QPoint(from - 120, y));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(from - 120, y));
    QApplication::processEvents();

    EXPECT_EQ(view->header()->sectionSize(0), before - 120);
    EXPECT_TRUE(view->isVisible()) << "dragging the edge keeps the pop-up open";
    EXPECT_EQ(combo->currentIndex(), current) << "and chooses nothing";
    EXPECT_TRUE(noMoreInput()) << "no event for the window's thread";
    QImage picture = port->grab().toImage();
    EXPECT_EQ(rowsWithLineAt(picture, from - 120), view->model()->rowCount()) << "the line moved with the edge";
    EXPECT_EQ(rowsWithLineAt(picture, from), 0);

    // A redraw by the window's code keeps the width the user chose.
    redisplay();
    EXPECT_EQ(view->header()->sectionSize(0), before - 120);

    // A click on a row still chooses it.
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(20, y));
    auto accepted = nextInputOf(rt::EVENT::Accepted);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->control, C::List2);
    // The click lands on the view's row 3, counted from 0, while a choice counts from 1, hence 4.
    EXPECT_EQ(accepted->choice, 4);
    EXPECT_FALSE(view->isVisible());
}

}
