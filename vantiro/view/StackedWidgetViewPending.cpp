// Stand-in record for view operations the main page calls before the view's
// later work defines them (device changes): each logs and records its call.
#include "StackedWidgetView.h"

#include "AppLog.h"

void StackedWidgetView::recordPendingCall(const QString &call)
{
    pendingCallLog << call;
    appLog(7, QStringLiteral("StackedWidgetView::%1 (pending)").arg(call));
}
