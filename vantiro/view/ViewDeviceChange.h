#pragma once

#include <QtGlobal>

class CameraItem;
class PTZDevice;

// A modified camera's record taken into the live view's camera item, without
// widgets: the fields its change mask names (address, MAC, firmware, model,
// power state) are copied and logged, and the answer says what the view must
// do about it. Authorization, stream type and name are the view's to take, as
// they rebuild tiles at once.
//
// GUI thread only. Log lines keep the view's texts.
class ViewDeviceChange
{
public:
    // Bits of a change mask; others are ignored.
    static constexpr uint AddressBit = 1;
    static constexpr uint MacBit = 2;
    static constexpr uint FirmwareBit = 4;
    static constexpr uint ModelBit = 8;
    static constexpr uint StatusBit = 16;
    static constexpr uint AuthorizationBit = 32;
    static constexpr uint StreamTypeBit = 256;

    struct Outcome
    {
        // The camera moved to another address: its session must go.
        bool addressChanged = false;
        // The tile is to be built again (address, model or power state).
        bool rebuild = false;
        // A stream type came or the camera went off: no type is awaited any more.
        bool streamModeWaitEnds = false;
        // The authorization state may have changed (never an NDI source's).
        bool authorizationToSync = false;
    };

    // Copies the fields of device that mask names into item (same camera).
    static Outcome takeFields(CameraItem *item, const PTZDevice &device, uint mask);
    // A stream type that offers a stream to view (neither unknown nor USB only).
    static bool offersStream(int streamType);
};
