/*
 * Queued connections look argument types up by name, hence both spellings.
 */
#include "MsgStruct.h"

void registerMsgStructMetaType()
{
    qRegisterMetaType<MsgStruct>("MsgStruct&");
    qRegisterMetaType<MsgStruct>("MsgStruct");
}
