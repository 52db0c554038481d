#pragma once
// Button records, button condition actions and action records. Of the actions only GETURL keeps
// its data; every other action is skipped by its length.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vector/swf/Records.h"

namespace talvo::xvg::swf {

struct ACTIONRECORD {
    explicit ACTIONRECORD(uint8_t c) : code(c) {}
    virtual ~ACTIONRECORD() = default;
    virtual std::unique_ptr<ACTIONRECORD> Clone() const { return std::make_unique<ACTIONRECORD>(code); }
    // Reads the record's data of `length` bytes; the plain record skips it.
    virtual void Read(SWFStream& stream, uint16_t length);
    uint8_t code;  // the action code with its top bit cleared
};

struct GETURL_ACTIONRECORD final : ACTIONRECORD {
    GETURL_ACTIONRECORD() : ACTIONRECORD(0x03) {}
    std::unique_ptr<ACTIONRECORD> Clone() const override { return std::make_unique<GETURL_ACTIONRECORD>(*this); }
    void Read(SWFStream& stream, uint16_t length) override;
    std::string url;
    std::string target;
};

struct BUTTONRECORD {
    uint8_t flags = 0;  // 0 ends the list; 0x10 filter list, 0x20 blend mode (version 2)
    uint16_t character_id = 0;
    uint16_t depth = 0;
    MATRIX matrix;
    bool has_cxform = false;
    CXFORM cxform;
    uint8_t blend_mode = 0;
};

struct BUTTONCONDACTION {
    BUTTONCONDACTION() = default;
    BUTTONCONDACTION(const BUTTONCONDACTION& other);
    BUTTONCONDACTION& operator=(const BUTTONCONDACTION& other);
    BUTTONCONDACTION(BUTTONCONDACTION&&) = default;
    BUTTONCONDACTION& operator=(BUTTONCONDACTION&&) = default;

    uint16_t cond_action_size = 0;
    uint16_t conditions = 0;
    std::vector<std::unique_ptr<ACTIONRECORD>> actions;
};

// The release condition a version-1 button's actions are filed under.
inline constexpr uint16_t kConditionOverDownToOverUp = 0x0800;

std::unique_ptr<ACTIONRECORD> ReadActionRecord(SWFStream& stream);
BUTTONRECORD ReadBUTTONRECORD(SWFStream& stream, int32_t buttonVersion);
// Actions up to the one with code 0, which is not kept.
BUTTONCONDACTION ReadBUTTONCONDACTION(SWFStream& stream);

}  // namespace talvo::xvg::swf
