// Index
//   reading primitives ........ byte order, bounds, pads, arrays, strings
//   records ................... one reader per record type, in the file's writing order
//   cross references .......... checked after the walk, when every target is known
#include "target_inspector.h"

#include "record_path.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace inspect
{
namespace
{

constexpr uint32_t TARGET_MAGIC = 0x63767466;
constexpr uint32_t TARGET_VERSION = 2;
// Marks an absent text, an empty array or an unset cross reference. Zero could not, since image
// position 0 is the root record.
constexpr uint32_t NULL_REF = 0xFFFFFFFF;
constexpr uint32_t KIND_COLOR = 3;

// Thrown by fail from any depth of the walk and caught in walker::run, which turns it into the
// inspection's problem and offset. The readers can therefore go on after a check as if it held.
struct bad_target
{
    std::string what;
    uint64_t offset;
};

// Where an array landed: its first byte in the file and in the image.
struct placed
{
    // Reads go by the file offset, while references hold the image position. The two differ: the
    // file has an 8-byte header that the image lacks, and they are padded by different rules.
    uint64_t offset;
    uint32_t position;
};

// A reference whose target may lie later in the file; checked once the walk is done.
struct deferred_ref
{
    enum class target
    {
        component,
        color_component,
        color_entry,
    };
    // Where the reference itself is stored, so that a failure found after the walk still names the
    // right place.
    uint64_t offset;
    uint32_t value;
    target kind;
    const char* what;
    uint32_t color_index = 0;      // color_component: the index that goes with the reference
    uint32_t paired_component = 0; // color_entry: the borrowed component of the same cell
};

struct component_seen
{
    uint32_t kind;
    // Zero for each kind but color, which leaves color_index 0 as the one index such a component
    // accepts.
    uint32_t color_count;
    std::vector<uint32_t> colors; // image positions of its color entries
};

// Null for 6, 8 and anything from 11 up, which component refuses. Each kind named here has a case
// in component_items; a name added without one would leave the bytes and strings of that kind
// unread.
const char* kind_name(uint32_t kind)
{
    static const char* const names[] = {
        "VCCT_VARIANT",  "VCCT_TEXTURE", "VCCT_PERFORMANCE", "VCCT_COLOR", "VCCT_CHASSIS",
        "VCCT_DIRT",     nullptr,        "VCCT_GRIME",       nullptr,      "VCCT_LICENSE_PLATE",
        "VCCT_UNDERGLOW"};
    return kind < sizeof(names) / sizeof(names[0]) ? names[kind] : nullptr;
}

const char* variant_type_name(uint32_t type)
{
    static const char* const names[] = {"VARIANT_RICH", "VARIANT_POOR", "VARIANT_PIMPED", "VARIANT_RICED",
                                        "VARIANT_NORMAL"};
    return type < 5 ? names[type] : nullptr;
}

// One table of these serves two ends: the names to print and, through known_bits, the bits a file
// may have set.
struct flag_name
{
    uint32_t bit;
    const char* name;
};

const flag_name COMPONENT_FLAGS[] = {
    {0x02, "COMPONENT_BUYABLE"}, {0x04, "COMPONENT_NO_BACKSEAT_PASSENGERS"}, {0x10, "COMPONENT_NONE"}};
const flag_name COLOR_FLAGS[] = {{0x01, "COLOR_ADVANCED"}, {0x02, "COLOR_ALL_VID_REQUIRED"}};
const flag_name VARIANT_FLAGS[] = {
    {0x01, "VARIANT_SIREN"}, {0x02, "VARIANT_FULLY_CUSTOMIZABLE"}, {0x04, "VARIANT_HAS_PEG"}};

// Names come out in table order, so component flags 0x06 give
// COMPONENT_BUYABLE|COMPONENT_NO_BACKSEAT_PASSENGERS. With no bit set the string is empty.
template <size_t N>
std::string flag_names(uint32_t flags, const flag_name (&table)[N])
{
    std::string out;
    for (const flag_name& f : table)
    {
        if ((flags & f.bit) != 0)
        {
            out += out.empty() ? "" : "|";
            out += f.name;
        }
    }
    return out;
}

// The component table gives 0x02 | 0x04 | 0x10 = 0x16, so a component with 0x01 or 0x08 set is
// refused as corrupt.
template <size_t N>
uint32_t known_bits(const flag_name (&table)[N])
{
    uint32_t bits = 0;
    for (const flag_name& f : table)
    {
        bits |= f.bit;
    }
    return bits;
}

// The node of element index of an array of records of the given size.
tree_node& element(std::vector<tree_node>& list, const std::string& type, const placed& at, uint32_t index,
                   uint32_t size)
{
    // The returned reference lasts until the list grows again, so callers finish with one element
    // before they ask for the next.
    tree_node& node = list.emplace_back();
    node.type = type;
    node.file_offset = at.offset + uint64_t{size} * index;
    node.position = at.position + size * index;
    return node;
}

// The pointer leads into the argument. With a temporary, as in the calls below, it is good until
// the full expression ends, that is, for the one node.text call.
const std::string* text_or_null(const std::optional<std::string>& text)
{
    return text ? &*text : nullptr;
}

// Reads the file once from front to back with two cursors, one in the file and one in the image.
// Fixed fields are read at offsets from their record's start; what a record points to is consumed
// at the cursors, in the order it was written. A reference to an array or text must equal the
// image cursor at that moment, so a reader called too early or too late fails on a good file.
class walker
{
public:
    walker(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    void run(inspection& out);

private:
    // ---- reading primitives -----------------------------------------------------------------
    [[noreturn]] void fail(uint64_t at, const std::string& what) { throw bad_target{what, at}; }

    void check(bool ok, uint64_t at, const std::string& what)
    {
        if (!ok)
        {
            fail(at, what);
        }
    }

    // Comparing with what is left avoids adding off_ and bytes, which could wrap. The cursor stays
    // where it is; the caller moves it.
    void need(uint64_t bytes, const std::string& what)
    {
        check(off_ <= size_ && bytes <= size_ - off_, off_, "file ends inside " + what);
    }

    // Tests no bounds: the caller must have covered the four bytes with need or array. Bytes are
    // put together one by one, so neither the alignment of data_ nor the byte order of the machine
    // matters.
    uint32_t u32(uint64_t at) const
    {
        const uint8_t* p = data_ + at;
        return big_ ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                    : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    uint16_t u16(uint64_t at) const
    {
        const uint8_t* p = data_ + at;
        return static_cast<uint16_t>(big_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
    }
    uint8_t u8(uint64_t at) const { return data_[at]; }
    float f32(uint64_t at) const
    {
        uint32_t bits = u32(at);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    // Bytes that no field covers are zero in every record.
    void zeros(uint64_t record, unsigned from, unsigned to, const char* what)
    {
        // The range leaves out its end: 15 to 16 tests byte 15 alone.
        for (unsigned i = from; i < to; ++i)
        {
            check(u8(record + i) == 0, record + i, std::string("unused byte of ") + what + " is not zero");
        }
    }

    // The writer's pad: zero bytes up to the next multiple of 4 of the file length.
    void pad()
    {
        // From offset 45 this takes three bytes to reach 48. Each is asked for first, so a file
        // that ends inside its pad fails here.
        while (off_ % 4 != 0)
        {
            need(1, "a pad");
            check(u8(off_) == 0, off_, "pad byte is not zero");
            ++off_;
        }
    }

    // An array of count elements of the given size. The image aligns it to 4 only when it has
    // an element; the file pads first when the writer pads always or when it is not empty.
    placed array(uint64_t count, uint32_t element, uint32_t ref, bool always_pad, uint64_t ref_at,
                 const std::string& what)
    {
        // The pad moves the file cursor alone. For an empty array that pads always, offset 53
        // becomes 56 while image position 45 stays 45, which is why neither cursor can be derived
        // from the other.
        if (always_pad || count > 0)
        {
            pad();
        }
        if (count == 0)
        {
            check(ref == NULL_REF, ref_at, "reference of the empty " + what + " is not 0xFFFFFFFF");
            return {off_, img_};
        }
        // Rounds up to a multiple of 4: 45 becomes 48 and 48 stays. This comes before the check,
        // since the reference holds the aligned position.
        img_ = (img_ + 3u) & ~3u;
        // Asking for the exact position rules out overlaps, gaps and arrays out of order, not just
        // references outside the image.
        check(ref == img_, ref_at,
              "reference of " + what + " holds position " + std::to_string(ref) +
                  ", the array is at position " + std::to_string(img_));
        // count is 64 bits wide, so the product of a 32-bit count from the file and the element
        // size cannot wrap.
        need(count * element, what);
        placed at{off_, img_};
        off_ += count * element;
        img_ += static_cast<uint32_t>(count * element);
        return at;
    }

    // A null reference gives nullopt and takes no bytes; an empty text gives an empty string and
    // takes one. Texts are packed without pads in file and image, so an array that follows does
    // the aligning.
    std::optional<std::string> string(uint32_t ref, uint64_t ref_at, const std::string& what)
    {
        if (ref == NULL_REF)
        {
            return std::nullopt;
        }
        check(ref == img_, ref_at,
              "reference of " + what + " holds position " + std::to_string(ref) +
                  ", the string is at position " + std::to_string(img_));
        check(off_ < size_, off_, "file ends before " + what);
        // The search is limited to the rest of the file, so a text without its zero is reported
        // instead of being read past the end.
        const void* end = std::memchr(data_ + off_, 0, size_ - off_);
        check(end != nullptr, off_, what + " is not terminated before the end of the file");
        size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data_ + off_));
        std::string text(reinterpret_cast<const char*>(data_ + off_), length);
        // The zero byte counts too: "Red" moves both cursors by 4.
        off_ += length + 1;
        img_ += static_cast<uint32_t>(length + 1);
        return text;
    }

    // A value array of 32-bit numbers (checksums, VIDs, prices).
    void values(tree_node& node, const char* key, uint64_t count, uint32_t ref, bool always_pad,
                uint64_t ref_at, bool as_hex)
    {
        placed at = array(count, 4, ref, always_pad, ref_at, key);
        std::vector<tree_node>& list = node.list(key);
        for (uint64_t i = 0; i < count; ++i)
        {
            tree_node value;
            value.type = "value";
            value.file_offset = at.offset + 4 * i;
            value.position = static_cast<uint32_t>(at.position + 4 * i);
            uint32_t v = u32(at.offset + 4 * i);
            // Checksums are kept unsigned; other values are signed, so 0xFFFFFFFF becomes -1 here.
            as_hex ? value.hex("crc", v) : value.number("value", static_cast<int32_t>(v));
            list.push_back(std::move(value));
        }
    }

    // An array of references to texts, then (when strings_follow) the texts in order.
    std::vector<uint32_t> text_refs(uint64_t count, uint32_t ref, bool always_pad, uint64_t ref_at,
                                    const std::string& what, placed* where = nullptr)
    {
        // Only the references are consumed here. Text callers follow up with texts or string when
        // the cursors reach the texts; others take the values as component or color references.
        placed at = array(count, 4, ref, always_pad, ref_at, what);
        if (where != nullptr)
        {
            *where = at;
        }
        std::vector<uint32_t> refs;
        for (uint64_t i = 0; i < count; ++i)
        {
            refs.push_back(u32(at.offset + 4 * i));
        }
        return refs;
    }

    // refs may begin with entries that are no texts, and first skips them. at must be where the
    // refs were read, so that a failure names the reference itself.
    void texts(tree_node& node, const char* key, const std::vector<uint32_t>& refs, const placed& at,
               size_t first)
    {
        std::vector<tree_node>& list = node.list(key);
        for (size_t i = first; i < refs.size(); ++i)
        {
            tree_node entry;
            entry.type = "text";
            // Taken before string moves the cursors, so the node gets the start of its text.
            entry.file_offset = off_;
            entry.position = img_;
            entry.text("text", text_or_null(string(refs[i], at.offset + 4 * i, key)));
            list.push_back(std::move(entry));
        }
    }

    void defer(uint64_t at, uint32_t value, deferred_ref::target kind, const char* what)
    {
        // Leaves color_index and paired_component at 0. References that need them are filled in
        // and pushed directly in color_entries and color_chance.
        deferred_.push_back({at, value, kind, what});
    }

    // ---- records ----------------------------------------------------------------------------
    void header(tree_node& top);
    void root(tree_node& top);
    void clean_components(tree_node& root, uint32_t count, uint32_t ref);
    void slots(tree_node& root, uint32_t count, uint32_t ref);
    void component(tree_node& node, uint64_t at, uint32_t position, uint32_t slot_position);
    void component_items(tree_node& node, uint64_t at, uint32_t kind);
    void color_entries(tree_node& node, uint64_t at, uint32_t component_position);
    void variants(tree_node& root, uint32_t count, uint32_t ref);
    template <typename chance_reader>
    void groups(tree_node& node, uint32_t count, uint64_t ref_at, const char* kind,
                chance_reader read_chance);
    void component_chance(tree_node& chance, uint64_t at);
    void color_chance(tree_node& chance, uint64_t at);
    void cross_references();

    const uint8_t* data_;
    size_t size_;
    bool big_ = false;
    // File cursor. It moves only after need or a found terminator has bounded the step, so it
    // stays within size_.
    uint64_t off_ = 0;
    // Image cursor: the position the next item will have, before alignment.
    uint32_t img_ = 0;
    // Keyed by image position, the form in which references name a component.
    std::map<uint32_t, component_seen> components_;
    std::map<uint32_t, uint32_t> color_owner_; // color entry position -> component position
    std::vector<deferred_ref> deferred_;
};

// One walker serves one run, since the cursors and maps are not reset. On failure ok is false and
// the tree keeps whatever was read up to that point.
void walker::run(inspection& out)
{
    tree_node& top = out.tree;
    top.type = "target_file";
    try
    {
        header(top);
        out.big_endian = big_;
        root(top);
        // A tree that ends early means the counts and the file disagree. off_ cannot be above
        // size_, so the subtraction does not wrap.
        check(off_ == size_, off_,
              std::to_string(size_ - off_) + " bytes left over after the last item of the tree");
        cross_references();
        out.ok = true;
    }
    catch (const bad_target& bad)
    {
        out.ok = false;
        out.problem = bad.what;
        out.offset = bad.offset;
    }
}

void walker::header(tree_node& top)
{
    need(8, "the header");
    uint32_t little = u32(0);
    big_ = true;
    uint32_t big = u32(0);
    // The magic was read once in each byte order, and the order chosen here holds for the version
    // and everything after it.
    big_ = big == TARGET_MAGIC && little != TARGET_MAGIC;
    check(little == TARGET_MAGIC || big == TARGET_MAGIC, 0, "not a vehicle target file (bad magic)");
    top.hex("magic", TARGET_MAGIC);
    top.name("byte_order", big_ ? "big-endian" : "little-endian");
    uint32_t version = u32(4);
    check(version == TARGET_VERSION, 4, "unsupported format version " + std::to_string(version));
    top.number("version", version);
    off_ = 8;
}

// The root is 40 bytes of counts and references. The calls below follow the order in which the
// data lies in the file, which is not the order of the fields: clean components come before slots.
// A changed order would test references against the wrong position.
void walker::root(tree_node& top)
{
    need(40, "the root record");
    const uint64_t r = off_;
    tree_node& node = top.list("root").emplace_back();
    node.type = "vehicle_customization";
    node.file_offset = r;
    node.position = 0;
    const uint32_t slot_count = u32(r), clean_count = u32(r + 12), variant_count = u32(r + 20);
    const uint32_t externalized_count = u32(r + 28), wheel_group_count = u32(r + 36);
    node.number("slot_count", slot_count);
    node.number("clean_count", clean_count);
    node.number("variant_count", variant_count);
    node.number("externalized_component_count", externalized_count);
    node.number("externalized_wheel_group_count", wheel_group_count);
    off_ += 40;
    // The image begins with the root and leaves out the 8-byte header, so the cursors now stand at
    // offset 48 and position 40.
    img_ = 40;

    clean_components(node, clean_count, u32(r + 8));
    slots(node, slot_count, u32(r + 4));

    placed at{};
    std::vector<uint32_t> refs =
        text_refs(externalized_count, u32(r + 24), true, r + 24, "externalized component array", &at);
    texts(node, "externalized_components", refs, at, 0);
    // Each reference array is followed at once by its own texts, so the second array cannot be
    // read before the first texts.
    refs = text_refs(wheel_group_count, u32(r + 32), true, r + 32, "externalized wheel group array", &at);
    texts(node, "externalized_wheel_groups", refs, at, 0);

    variants(node, variant_count, u32(r + 16));
}

void walker::clean_components(tree_node& root, uint32_t count, uint32_t ref)
{
    // The root starts at file offset 8 and its clean reference is 8 bytes in, so a bad one is
    // reported at 16.
    placed at = array(count, 16, ref, false, 8 + 8, "clean component array");
    std::vector<tree_node>& list = root.list("clean_components");
    for (uint32_t k = 0; k < count; ++k)
    {
        const uint64_t c = at.offset + 16u * k;
        tree_node& node = element(list, "clean_component", at, k, 16);
        node.hex("texture_variable_crc", u32(c + 8));
        values(node, "materials", u32(c), u32(c + 4), true, c + 4, true);
        node.text("texture_image_name", text_or_null(string(u32(c + 12), c + 12, "texture image name")));
    }
}

// All slots come first as one array, then for each slot its texts, its component array and what
// those components point to. Each record is found from at, since the cursors have moved on by the
// second round.
void walker::slots(tree_node& root, uint32_t count, uint32_t ref)
{
    placed at = array(count, 16, ref, true, 8 + 4, "slot array");
    std::vector<tree_node>& list = root.list("slots");
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t s = at.offset + 16u * i;
        const uint32_t slot_position = at.position + 16u * i;
        tree_node& node = list.emplace_back();
        node.type = "cust_slot";
        node.file_offset = s;
        node.position = slot_position;
        const uint32_t component_count = u8(s + 12);
        node.number("component_count", component_count);
        node.number("vid_count", u8(s + 13));
        node.number("demo_derby", u8(s + 14));
        zeros(s, 15, 16, "a slot");
        check(u8(s + 14) <= 1, s + 14, "demo_derby of a slot is neither 0 nor 1");
        node.text("name", text_or_null(string(u32(s), s, "slot name")));
        node.text("camera_info", text_or_null(string(u32(s + 4), s + 4, "slot camera info")));

        placed components = array(component_count, 60, u32(s + 8), true, s + 8, "component array");
        std::vector<tree_node>& children = node.list("components");
        for (uint32_t j = 0; j < component_count; ++j)
        {
            tree_node& child = children.emplace_back();
            component(child, components.offset + 60u * j, components.position + 60u * j, slot_position);
        }
    }
}

// The kinds share bytes 0 to 15 and 52 to 59 of the 60; component_items reads bytes 16 to 51 by
// kind. The display name is consumed before anything the kind itself points to.
void walker::component(tree_node& node, uint64_t c, uint32_t position, uint32_t slot_position)
{
    node.type = "cust_component";
    node.file_offset = c;
    node.position = position;
    const uint32_t kind = u32(c + 12);
    const char* kind_text = kind_name(kind);
    check(kind_text != nullptr, c + 12, "unknown component kind " + std::to_string(kind));
    node.hex("name_crc", u32(c));
    node.number("price", static_cast<int32_t>(u32(c + 8)));
    node.name("kind", kind_text);
    // Both sides are image positions, so slot_position must not be a file offset.
    check(u32(c + 52) == slot_position, c + 52, "owner_slot of a component is not the slot that holds it");
    const uint32_t flags = u8(c + 56);
    check((flags & ~known_bits(COMPONENT_FLAGS)) == 0, c + 56, "component flags hold unknown bits");
    node.flags("flags", flag_names(flags, COMPONENT_FLAGS));
    zeros(c, 57, 60, "a component");
    // Must come before component_items: color_entries adds to this entry, and a later assignment
    // would throw its colors away. Byte 16 is a color count only for the color kind.
    components_[position] = {kind, kind == KIND_COLOR ? u8(c + 16) : 0u, {}};
    node.text("display_name", text_or_null(string(u32(c + 4), c + 4, "component display name")));
    component_items(node, c, kind);
}

// Each case reads its own layout of bytes 16 to 51 and demands zero in those it leaves unused.
// Arrays and texts are consumed in writing order, which need not be field order.
void walker::component_items(tree_node& node, uint64_t c, uint32_t kind)
{
    switch (kind)
    {
    case 0: // variant
    case 4: // chassis
    {
        zeros(c, 19, 20, "a variant component");
        zeros(c, 40, 52, "a variant component");
        node.hex("externalized_name_crc", u32(c + 32));
        node.hex("icon_crc", u32(c + 36));
        values(node, "vids", u8(c + 16), u32(c + 20), false, c + 20, false);
        values(node, "materials", u8(c + 17), u32(c + 24), false, c + 24, true);
        placed at{};
        std::vector<uint32_t> required =
            text_refs(u8(c + 18), u32(c + 28), false, c + 28, "required array", &at);
        std::vector<tree_node>& list = node.list("required");
        for (size_t i = 0; i < required.size(); ++i)
        {
            // The required component may be in a slot not yet read, so only its reference is
            // noted.
            defer(at.offset + 4 * i, required[i], deferred_ref::target::component, "required component");
            tree_node& cell = element(list, "component_ref", at, static_cast<uint32_t>(i), 4);
            cell.reference("component", required[i]);
        }
        break;
    }
    case 1: // texture
        check(u8(c + 16) <= 1 && u8(c + 17) <= 1, c + 16, "texture flag of a component is neither 0 nor 1");
        zeros(c, 19, 20, "a texture component");
        node.number("null_component", u8(c + 16));
        node.number("distance_field", u8(c + 17));
        node.hex("texture_variable_crc", u32(c + 24));
        node.hex("shader_constant_crc", u32(c + 32));
        node.real("red", f32(c + 36));
        node.real("green", f32(c + 40));
        node.real("blue", f32(c + 44));
        node.real("opacity", f32(c + 48));
        values(node, "materials", u8(c + 18), u32(c + 20), true, c + 20, true);
        node.text("texture_bitmap", text_or_null(string(u32(c + 28), c + 28, "texture bitmap")));
        break;
    case 2: // performance
    {
        static const char* const names[] = {"gives_nos",
                                            "hydraulics",
                                            "torque",
                                            "tire_durability",
                                            "reinforced_frame",
                                            "reinforced_bumper",
                                            "adjustable_suspension",
                                            "kneecappers"};
        // Flag i is byte 16 + i, so the order of names is part of the format: byte 19 is
        // tire_durability.
        for (unsigned i = 0; i < 8; ++i)
        {
            check(u8(c + 16 + i) <= 1, c + 16 + i, "performance flag is neither 0 nor 1");
            node.number(names[i], u8(c + 16 + i));
        }
        zeros(c, 24, 52, "a performance component");
        break;
    }
    case 3: // color
        zeros(c, 17, 20, "a color component");
        zeros(c, 24, 52, "a color component");
        color_entries(node, c, static_cast<uint32_t>(node.position));
        break;
    case 5: // dirt
        zeros(c, 25, 52, "a dirt component");
        node.text("dirt_map", text_or_null(string(u32(c + 16), c + 16, "dirt map")));
        values(node, "materials", u8(c + 24), u32(c + 20), true, c + 20, true);
        break;
    case 7: // grime
        zeros(c, 29, 52, "a grime component");
        // The amount name is stored before the map although its reference at 20 follows the map's
        // at 16.
        node.text("grime_amount_name", text_or_null(string(u32(c + 20), c + 20, "grime amount name")));
        node.text("grime_map", text_or_null(string(u32(c + 16), c + 16, "grime map")));
        values(node, "materials", u8(c + 28), u32(c + 24), true, c + 24, true);
        break;
    case 9: // license plate
        zeros(c, 48, 52, "a license plate component");
        node.real("font_red", f32(c + 20));
        node.real("font_green", f32(c + 24));
        node.real("font_blue", f32(c + 28));
        node.real("font_scale", f32(c + 32));
        node.text("license_text", text_or_null(string(u32(c + 16), c + 16, "license text")));
        node.text("background_image", text_or_null(string(u32(c + 36), c + 36, "background image")));
        values(node, "vids", u32(c + 40), u32(c + 44), false, c + 44, false);
        break;
    case 10: // underglow
        zeros(c, 19, 52, "an underglow component");
        node.number("red", u8(c + 16));
        node.number("green", u8(c + 17));
        node.number("blue", u8(c + 18));
        break;
    // component has already refused the kinds without a name, and the named ones have their cases
    // above.
    default:
        break;
    }
}

// A color entry is 40 bytes, and all entries of the component come before the data of the first.
// For each entry follow the display name, materials, the two borrowed arrays, palette name
// references and prices, palette texts and required VIDs; the reads keep that order.
void walker::color_entries(tree_node& node, uint64_t c, uint32_t component_position)
{
    const uint32_t count = u8(c + 16);
    placed at = array(count, 40, u32(c + 20), true, c + 20, "color array");
    std::vector<tree_node>& list = node.list("colors");
    for (uint32_t n = 0; n < count; ++n)
    {
        const uint64_t e = at.offset + 40u * n;
        const uint32_t position = at.position + 40u * n;
        components_[component_position].colors.push_back(position);
        // Lets cross_references find which component a borrowed color belongs to from the color's
        // position alone.
        color_owner_[position] = component_position;
        tree_node& entry = list.emplace_back();
        entry.type = "color_entry";
        entry.file_offset = e;
        entry.position = position;
        entry.hex("name_crc", u32(e + 4));
        const uint32_t flags = u8(e + 39);
        check((flags & ~known_bits(COLOR_FLAGS)) == 0, e + 39, "color entry flags hold unknown bits");
        entry.flags("flags", flag_names(flags, COLOR_FLAGS));
        entry.text("display_name", text_or_null(string(u32(e), e, "color display name")));
        values(entry, "materials", u8(e + 36), u32(e + 8), false, e + 8, true);

        // One count covers both arrays: component b and color b form one borrowed cell.
        const uint32_t borrowed = u32(e + 32);
        placed cells{};
        std::vector<uint32_t> components =
            text_refs(borrowed, u32(e + 24), false, e + 24, "borrowed component array", &cells);
        placed color_cells{};
        std::vector<uint32_t> colors =
            text_refs(borrowed, u32(e + 28), false, e + 28, "borrowed color array", &color_cells);
        std::vector<tree_node>& borrowed_list = entry.list("borrowed");
        for (uint32_t b = 0; b < borrowed; ++b)
        {
            defer(cells.offset + 4u * b, components[b], deferred_ref::target::component,
                  "borrowed component");
            deferred_ref color{color_cells.offset + 4u * b, colors[b], deferred_ref::target::color_entry,
                               "borrowed color"};
            // Without this a color that exists but belongs to another component would pass.
            color.paired_component = components[b];
            deferred_.push_back(color);
            tree_node& cell = element(borrowed_list, "borrowed_color", cells, b, 4);
            cell.reference("component", components[b]);
            cell.reference("color", colors[b]);
        }

        const uint32_t palettes = u8(e + 37);
        placed names_at{};
        std::vector<uint32_t> names =
            text_refs(palettes, u32(e + 12), true, e + 12, "palette name array", &names_at);
        // The prices lie between the name references and the name texts, so the references are
        // collected first and the texts read in the loop below.
        placed prices = array(palettes, 4, u32(e + 16), true, e + 16, "palette price array");
        std::vector<tree_node>& palette_list = entry.list("palettes");
        for (uint32_t m = 0; m < palettes; ++m)
        {
            tree_node& palette = palette_list.emplace_back();
            palette.type = "palette";
            // A palette has no record of its own; its node takes the place of its name text.
            palette.file_offset = off_;
            palette.position = img_;
            palette.text("name", text_or_null(string(names[m], names_at.offset + 4u * m, "palette name")));
            palette.number("price", static_cast<int32_t>(u32(prices.offset + 4u * m)));
        }
        values(entry, "required_vids", u8(e + 38), u32(e + 20), false, e + 20, false);
    }
}

// The 48-byte records come first; then, variant by variant, three texts, the component groups, the
// color groups and the wheel groups.
void walker::variants(tree_node& root, uint32_t count, uint32_t ref)
{
    placed at = array(count, 48, ref, true, 8 + 16, "variant array");
    std::vector<tree_node>& list = root.list("variants");
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t v = at.offset + 48u * i;
        tree_node& node = element(list, "vehicle_variant", at, i, 48);
        node.hex("name_crc", u32(v + 4));
        node.real("weight", f32(v + 8));
        node.real("parking_weight", f32(v + 12));
        const char* type = variant_type_name(u32(v + 24));
        check(type != nullptr, v + 24, "unknown variant type " + std::to_string(u32(v + 24)));
        node.name("type", type);
        node.number("file_id", u16(v + 40));
        const uint32_t flags = u8(v + 45);
        check((flags & ~known_bits(VARIANT_FLAGS)) == 0, v + 45, "variant flags hold unknown bits");
        node.flags("flags", flag_names(flags, VARIANT_FLAGS));
        zeros(v, 46, 48, "a variant");
        node.text("name", text_or_null(string(u32(v), v, "variant name")));
        node.text("bitmap", text_or_null(string(u32(v + 16), v + 16, "variant bitmap")));
        node.text("display_name", text_or_null(string(u32(v + 20), v + 20, "variant display name")));
        // The count bytes are crossed with the references: byte 43 goes with the reference at 28,
        // byte 42 with the one at 32.
        groups(node, u8(v + 43), v + 28, "component",
               [this](tree_node& chance, uint64_t record) { component_chance(chance, record); });
        groups(node, u8(v + 42), v + 32, "color",
               [this](tree_node& chance, uint64_t record) { color_chance(chance, record); });

        const uint32_t wheels = u8(v + 44);
        // Wheel groups are 5 bytes, so three of them end 15 bytes on and the next array that pads
        // needs one byte.
        placed w = array(wheels, 5, u32(v + 36), true, v + 36, "wheel group array");
        std::vector<tree_node>& wheel_list = node.list("wheel_groups");
        for (uint32_t k = 0; k < wheels; ++k)
        {
            const uint64_t g = w.offset + 5u * k;
            tree_node& wheel = element(wheel_list, "wheel_group", w, k, 5);
            wheel.number("front_width", u8(g));
            wheel.number("front_size", u8(g + 1));
            wheel.number("rear_width", u8(g + 2));
            wheel.number("rear_size", u8(g + 3));
            wheel.number("weight", u8(g + 4));
        }
    }
}

// The groups of a variant: an array of (chances reference, chance count) records, each with its
// array of 8-byte chances, which read_chance walks.
template <typename chance_reader>
void walker::groups(tree_node& node, uint32_t count, uint64_t ref_at, const char* kind,
                    chance_reader read_chance)
{
    // Reads depth first: the group records, then per group its chance records, then per chance
    // what it points to. read_chance gets the record's file offset and must consume exactly that
    // chance's data, or the next reference will not match.
    const std::string name = kind;
    placed at = array(count, 8, u32(ref_at), true, ref_at, name + " group array");
    std::vector<tree_node>& list = node.list(name + "_groups");
    for (uint32_t g = 0; g < count; ++g)
    {
        const uint64_t r = at.offset + 8u * g;
        tree_node& group = element(list, name + "_group", at, g, 8);
        const uint32_t chances = u32(r + 4);
        placed ch = array(chances, 8, u32(r), true, r, name + " chance array");
        std::vector<tree_node>& chance_list = group.list("chances");
        for (uint32_t k = 0; k < chances; ++k)
        {
            tree_node& chance = element(chance_list, name + "_chance", ch, k, 8);
            read_chance(chance, ch.offset + 8u * k);
        }
    }
}

void walker::component_chance(tree_node& chance, uint64_t e)
{
    const uint32_t entries = u8(e + 4), externalized = u8(e + 5);
    // This keeps the subtraction below from wrapping. With 5 entries of which 2 are externalized,
    // references 0 to 2 are components and 3 and 4 are texts.
    check(externalized <= entries, e + 5, "externalized_count of a chance exceeds its entry_count");
    chance.number("weight", u8(e + 6));
    zeros(e, 7, 8, "a component chance");
    placed cells{};
    std::vector<uint32_t> refs = text_refs(entries, u32(e), true, e, "chance entry array", &cells);
    std::vector<tree_node>& entry_list = chance.list("components");
    for (uint32_t i = 0; i < entries - externalized; ++i)
    {
        defer(cells.offset + 4u * i, refs[i], deferred_ref::target::component, "chance component");
        tree_node& cell = element(entry_list, "component_ref", cells, i, 4);
        cell.reference("component", refs[i]);
    }
    texts(chance, "externalized_components", refs, cells, entries - externalized);
}

void walker::color_chance(tree_node& chance, uint64_t e)
{
    chance.number("weight", u8(e + 5));
    zeros(e, 6, 8, "a color chance");
    const uint32_t choices = u8(e + 4);
    placed cs = array(choices, 16, u32(e), true, e, "color choice array");
    std::vector<tree_node>& choice_list = chance.list("choices");
    for (uint32_t i = 0; i < choices; ++i)
    {
        const uint64_t c = cs.offset + 16u * i;
        tree_node& choice = element(choice_list, "color_choice", cs, i, 16);
        deferred_ref component{c, u32(c), deferred_ref::target::color_component, "color choice component"};
        // The index can be judged only when the component is known, so it travels with the
        // reference.
        component.color_index = u32(c + 4);
        deferred_.push_back(component);
        choice.reference("component", u32(c));
        choice.number("color_index", u32(c + 4));
        const uint32_t source = u32(c + 8);
        check(source <= 1, c + 8, "color choice source is neither pool nor set");
        choice.name("source", source == 0 ? "COLOR_SOURCE_POOL" : "COLOR_SOURCE_SET");
    }
    // The source names follow the whole choice array, in choice order.
    for (uint32_t i = 0; i < choices; ++i)
    {
        const uint64_t c = cs.offset + 16u * i;
        // choice_list got one node per choice above, in order, so i finds the same choice in both.
        choice_list[i].text("source_name", text_or_null(string(u32(c + 12), c + 12, "color source name")));
    }
}

// ---- cross references ---------------------------------------------------------------------
void walker::cross_references()
{
    // By now components_ and color_owner_ hold each component and color entry of the file, so a
    // position missing from them is an error wherever the record would be.
    for (const deferred_ref& ref : deferred_)
    {
        if (ref.value == NULL_REF)
        {
            continue;
        }
        const std::string what = ref.what;
        switch (ref.kind)
        {
        case deferred_ref::target::component:
            check(components_.count(ref.value) == 1, ref.offset,
                  what + " does not point at a component record");
            break;
        case deferred_ref::target::color_component:
        {
            // The variant reader takes whatever component the slot and name find, of any kind; one
            // without colors can only go with index 0.
            auto it = components_.find(ref.value);
            check(it != components_.end(), ref.offset, what + " does not point at a component record");
            const uint32_t colors = it->second.color_count;
            // The index word is 4 bytes after the reference. With 3 colors, 0 to 2 pass; with
            // none, only 0 does.
            check(ref.color_index == 0 || ref.color_index < colors, ref.offset + 4,
                  "color_index " + std::to_string(ref.color_index) + " is beyond the component's " +
                      std::to_string(colors) + " colors");
            break;
        }
        case deferred_ref::target::color_entry:
        {
            auto it = color_owner_.find(ref.value);
            check(it != color_owner_.end(), ref.offset, what + " does not point at a color entry");
            // With no component named, the color may belong to any; otherwise the pair must agree.
            check(ref.paired_component == NULL_REF || ref.paired_component == it->second, ref.offset,
                  what + " is not a color of the borrowed component");
            break;
        }
        }
    }
}

} // namespace

inspection inspect_target(const uint8_t* data, size_t size)
{
    inspection out;
    walker(data, size).run(out);
    if (out.ok)
    {
        // Paths are given only to a tree that was read to its end and checked; after a failure
        // this step is left out.
        assign_record_paths(out.tree);
    }
    return out;
}

} // namespace inspect
