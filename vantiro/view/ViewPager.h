#pragma once

#include <QElapsedTimer>

// Which page of the shown group's cameras the view shows, without widgets:
// the page arithmetic of the one, four and sixteen camera layouts and the
// least time between two page turns (a double click on a page button turns
// one page). The layout is the view's page index.
//
// GUI thread only.
class ViewPager
{
public:
    // The view's layouts (its page indices) that page through cameras.
    static constexpr int OneLayout = 0;
    static constexpr int FourLayout = 1;
    static constexpr int SixteenLayout = 2;
    static constexpr int DefaultIntervalMs = 100;

    // The clock of the turns starts here: a turn right after is too soon.
    ViewPager();

    // Cameras per page of the layout: 1, 4 or 16; 0 for any other layout.
    static int pageSize(int layout);

    // The page shown; -1 until the first layout is shown.
    int page() const { return current; }
    void setPage(int page) { current = page; }
    void next() { ++current; }
    void previous() { --current; }

    // The page shown is the last of count cameras' pages (the only one when
    // there are none); true for a layout without pages (nothing to turn to).
    bool isLastPage(int layout, int count) const;
    // The page of the camera at index of the list; -1 for a layout without pages.
    static int pageOf(int layout, int index);
    // The pages that count cameras fill; 0 for a layout without pages.
    static int pageCount(int layout, int count);

    // A turn now keeps the least time since the last one (monotonic: a clock
    // change never blocks paging).
    bool mayTurn() const;
    // A turn is done: the least time counts from now.
    void turned() { lastTurn.restart(); }
    // The least time between two turns, in ms (0 for tests).
    void setInterval(int ms) { intervalMs = ms; }
    int interval() const { return intervalMs; }

private:
    int current = -1;
    QElapsedTimer lastTurn;
    int intervalMs = DefaultIntervalMs;
};
