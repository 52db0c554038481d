/*
 * Reads the action and button records of SWF buttons from an SWFStream. ReadBUTTONCONDACTION calls
 * ReadActionRecord, which picks the record type from the action code and lets the record's virtual
 * Read consume its data. BUTTONCONDACTION owns its actions through unique_ptr, so its copies
 * rebuild them with Clone.
 */
#include "vector/swf/ActionRecords.h"

#include "vector/swf/Filters.h"

namespace talvo::xvg::swf {

// No buffer is given, so the record keeps none of its `length` bytes.
void ACTIONRECORD::Read(SWFStream& stream, uint16_t length) { stream.ReadData(nullptr, length, nullptr); }

void GETURL_ACTIONRECORD::Read(SWFStream& stream, uint16_t /*length*/) {
    url = stream.ReadString("url");
    target = stream.ReadString("target");
}

// Each action is cloned through its virtual Clone, so the copy owns new records of the same
// dynamic types.
BUTTONCONDACTION::BUTTONCONDACTION(const BUTTONCONDACTION& other)
    : cond_action_size(other.cond_action_size), conditions(other.conditions) {
    for (const auto& action : other.actions) actions.push_back(action->Clone());
}

BUTTONCONDACTION& BUTTONCONDACTION::operator=(const BUTTONCONDACTION& other) {
    if (this != &other) *this = BUTTONCONDACTION(other);
    return *this;
}

std::unique_ptr<ACTIONRECORD> ReadActionRecord(SWFStream& stream) {
    const uint8_t actionCode = stream.ReadUI8("action_code");
    // A code with its top bit set, such as 0x83, is followed by a 16-bit data length. A code below
    // 0x80 has no data, so its length is 0.
    const uint16_t length = (actionCode & 0x80) != 0 ? stream.ReadUI16() : 0;
    std::unique_ptr<ACTIONRECORD> record;
    if ((actionCode & 0x7f) == 0x03) {
        record = std::make_unique<GETURL_ACTIONRECORD>();
    } else {
        record = std::make_unique<ACTIONRECORD>(static_cast<uint8_t>(actionCode & 0x7f));
    }
    record->Read(stream, length);
    return record;
}

BUTTONRECORD ReadBUTTONRECORD(SWFStream& stream, int32_t buttonVersion) {
    BUTTONRECORD record;
    record.flags = stream.ReadUI8("flags");
    // A flags byte of 0 ends the button's record list, and nothing more is read for it.
    if (record.flags == 0) return record;
    record.character_id = stream.ReadUI16("character_id");
    record.depth = stream.ReadUI16("depth");
    record.matrix = ReadMATRIX(stream);
    if (buttonVersion == 2) {
        record.cxform = ReadCXFORM(stream, true);
        record.has_cxform = true;
        // The filter list is read to move past it, and its filters are not kept.
        if ((record.flags & 0x10) != 0) ReadFilterList(stream);
        if ((record.flags & 0x20) != 0) record.blend_mode = stream.ReadUI8("blend_mode");
    }
    return record;
}

BUTTONCONDACTION ReadBUTTONCONDACTION(SWFStream& stream) {
    BUTTONCONDACTION condition;
    condition.cond_action_size = stream.ReadUI16("cond_action_size");
    condition.conditions = stream.ReadUI16("flags");
    while (true) {
        auto action = ReadActionRecord(stream);
        // The end record, code 0, is read here and then dropped with `action`.
        if (action->code == 0) break;
        condition.actions.push_back(std::move(action));
    }
    return condition;
}

}  // namespace talvo::xvg::swf
