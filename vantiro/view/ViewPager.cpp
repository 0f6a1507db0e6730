/*
 * Does the page arithmetic for camera lists and limits how fast pages turn.
 */
#include "ViewPager.h"

ViewPager::ViewPager()
{
    lastTurn.start();
}

int ViewPager::pageSize(int layout)
{
    switch (layout) {
    case OneLayout:
        return 1;
    case FourLayout:
        return 4;
    case SixteenLayout:
        return 16;
    default:
        return 0;
    }
}

bool ViewPager::isLastPage(int layout, int count) const
{
    const int n = pageSize(layout);
    if (n == 0)
        return true;
    // Pages count from 0: ten cameras in fours end on page 2, which is partly filled, while eight
    // end on page 1.
    if (count % n != 0)
        return current == count / n;
    return count == 0 || current == count / n - 1;
}

int ViewPager::pageOf(int layout, int index)
{
    const int n = pageSize(layout);
    return n == 0 ? -1 : index / n;
}

int ViewPager::pageCount(int layout, int count)
{
    const int n = pageSize(layout);
    // Rounds up: 17 cameras in sixteens need 2 pages.
    return n == 0 ? 0 : (count + n - 1) / n;
}

bool ViewPager::mayTurn() const
{
    return !lastTurn.isValid() || lastTurn.elapsed() >= intervalMs;
}
