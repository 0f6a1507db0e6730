/*
 * Writes and checks the record that ties a segment to its did and tag. store() and load() both
 * find it by counting back from the end, so they must be given the same size of the whole segment,
 * not of the frame area. mismatch() builds on load() and turns the first difference into a text.
 */
#include "NdiSegmentOwner.h"

#include "NdiSharedFrameHeader.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>

namespace {
constexpr char Magic[] = "BXSEGOWN";
constexpr int MagicBytes = 8;
constexpr int DidOffset = 8;
constexpr int TagOffset = 16;
} // namespace

quint64 NdiSegmentOwner::newTag()
{
    quint64 tag = 0;
    // Zero is the default of an unset tag, so a drawn 0 is thrown away and drawn again.
    while (tag == 0)
        tag = QRandomGenerator::system()->generate64();
    return tag;
}

qint64 NdiSegmentOwner::segmentSize(qint64 frameBytes)
{
    return NdiSharedFrameHeader::segmentSize(frameBytes) + RecordBytes;
}

qint64 NdiSegmentOwner::frameArea(qint64 segmentBytes)
{
    return segmentBytes >= RecordBytes ? segmentBytes - RecordBytes : 0;
}

void NdiSegmentOwner::store(uchar *segment, qint64 segmentBytes) const
{
    // In a segment of 1000 bytes the record starts at 968 and the tag at 984.
    uchar *record = segment + segmentBytes - RecordBytes;
    std::memset(record, 0, RecordBytes);
    std::memcpy(record, Magic, MagicBytes);
    qToLittleEndian<qint32>(did, record + DidOffset);
    qToLittleEndian<quint64>(tag, record + TagOffset);
}

bool NdiSegmentOwner::load(const uchar *segment, qint64 segmentBytes, NdiSegmentOwner *owner)
{
    if (!segment || segmentBytes < RecordBytes)
        return false;
    const uchar *record = segment + segmentBytes - RecordBytes;
    if (std::memcmp(record, Magic, MagicBytes) != 0)
        return false;
    owner->did = qFromLittleEndian<qint32>(record + DidOffset);
    owner->tag = qFromLittleEndian<quint64>(record + TagOffset);
    return true;
}

QString NdiSegmentOwner::mismatch(const uchar *segment, qint64 segmentBytes, int id, int did, quint64 tag)
{
    NdiSegmentOwner owner;
    // The magic is checked before did and tag are compared, since without it those bytes mean
    // nothing.
    if (!load(segment, segmentBytes, &owner))
        return QStringLiteral("segment %1 holds no owner record: it is not the segment of did %2")
            .arg(id)
            .arg(did);
    if (owner.did != did)
        return QStringLiteral("segment %1 belongs to did %2, not to did %3").arg(id).arg(owner.did).arg(did);
    if (owner.tag != tag)
        return QStringLiteral("segment %1 was made for another key file of did %2").arg(id).arg(did);
    return QString();
}
