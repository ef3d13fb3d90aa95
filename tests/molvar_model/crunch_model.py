#!/usr/bin/env python3
"""An independent model of one molvar crunch: from a customization table and a variant table to
the exact bytes of the target file and the exact lines the tool prints on standard output.

It shares no code with the tool; it is written from the description of the table formats and of
the target image, so that a disagreement with the tool shows which of the two misreads them.

    crunch_model.py <vehicle> <customization table> <variant table> [<output folder>]

prints the model's standard output and writes the target (if any) to <output folder>.
"""

import math
import os
import struct
import sys

# ---------------------------------------------------------------------------------------------
# Checksums: reflected CRC-32 (polynomial 0xEDB88320) without final complement, initial value 0.


def _make_crc_table():
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    return table


CRC_TABLE = _make_crc_table()


def _ascii_lower(data):
    return bytes(b + 32 if 65 <= b <= 90 else b for b in data)


def crc_str_n(text):
    if text is None:
        return 0
    value = 0
    for b in text:
        value = (value >> 8) ^ CRC_TABLE[(value ^ b) & 0xFF]
    return value


def crc_str_lower(text):
    if text is None:
        return 0
    return crc_str_n(_ascii_lower(text))


def equal_nocase(a, b):
    return a is not None and b is not None and _ascii_lower(a) == _ascii_lower(b)


def f32(value):
    """Rounds a double to the nearest single-precision value (overflow gives an infinity)."""
    try:
        return struct.unpack("<f", struct.pack("<f", value))[0]
    except OverflowError:
        return float("inf") if value > 0 else float("-inf")


# ---------------------------------------------------------------------------------------------
# The XML reader: element names, children and texts the way the library's in-place parser makes
# them (text runs lose their trailing blanks; runs split by comments or children are joined with
# nothing between them; attributes are ignored; entities stay as they are).


class ParseError(Exception):
    pass


class Element:
    __slots__ = ("name", "children", "pieces")

    def __init__(self, name):
        self.name = name
        self.children = []
        self.pieces = []

    @property
    def text(self):
        return b"".join(self.pieces) if self.pieces else None


def _is_space(b):
    return 1 <= b <= 32


class _Parser:
    """The in-place parser's walk over a document, with its line counter and error texts."""

    def __init__(self, data, source):
        self.data = data
        self.n = len(data)
        self.source = source
        self.line = 1

    def fail(self, text):
        raise ParseError(self.prefix() + text)

    def prefix(self):
        if self.source is None:
            return b"(line %d): " % self.line
        return b"%s (line %d): " % (self.source, self.line)

    def skip_space(self, i, count_lines):
        while i < self.n and _is_space(self.data[i]):
            if count_lines and self.data[i] == 10:
                self.line += 1
            i += 1
        return i

    def skip_to(self, i, end, message):
        j = self.data.find(end, i)
        zero = self.data.find(b"\0", i, j if j >= 0 else self.n)
        if zero >= 0:
            self.line += self.data.count(b"\n", i, zero)
            self.fail_zero(zero)
        if j < 0:
            self.fail(message)
        self.line += self.data.count(b"\n", i, j + len(end))
        return j + len(end)

    def fail_zero(self, at):
        # A terminator inside the document's length: the parse refuses the document.
        self.fail(b"Terminator byte inside the text at offset %d" % at)

    def parse(self):
        data, n = self.data, self.n
        i = 0
        stack = []
        root = None
        while i < n:
            c = data[i]
            if c == 0:
                self.fail_zero(i)
            if _is_space(c):
                i = self.skip_space(i, True)
                continue
            if c == 0x3C:  # '<'
                if data.startswith(b"<!--", i):
                    i = self.skip_to(i + 4, b"-->", b"Unterminated comment")
                    continue
                if data.startswith(b"<?", i):
                    i = self.skip_to(i + 2, b"?>", b"Unterminated meta")
                    continue
                if data.startswith(b"</", i):
                    i = self.skip_space(i + 2, False)
                    start = i
                    if not stack:
                        self.fail(b"Parse stack underflow in XML module!")
                    element = stack.pop()
                    while i < n and data[i] not in (0, 0x3E) and not _is_space(data[i]):
                        i += 1
                    if i < n and data[i] == 0:
                        self.fail_zero(i)
                    name = data[start:i]
                    if i >= n or data[i] != 0x3E:
                        i = self.skip_space(i, False)
                        if i < n and data[i] == 0:
                            self.fail_zero(i)
                        if i >= n or data[i] != 0x3E:
                            # The quote is the name alone: the parser ends it with a terminator
                            # before it skips the white space behind it.
                            self.fail(b"Syntax error in close tag '%s'" % name[:255])
                    i += 1
                    if _ascii_lower(name) != _ascii_lower(element.name):
                        self.fail(b"Malformed XML close tag ('%s') (doesn't match \"%s\")!" % (name, element.name))
                    continue
                i = self.skip_space(i + 1, False)
                if len(stack) == 64:
                    self.fail(b"Parse stack overflow in XML module!")
                start = i
                while i < n and data[i] not in (0, 0x2F, 0x3E) and not _is_space(data[i]):
                    i += 1
                if i < n and data[i] == 0:
                    self.fail_zero(i)
                element = Element(data[start:i])
                if stack:
                    stack[-1].children.append(element)
                else:
                    root = element
                stack.append(element)
                if i < n and data[i] == 0x3E:
                    i += 1
                    continue
                i = self.skip_space(i, False)
                if not data.startswith(b"/>", i) and not (i < n and data[i] == 0x3E):
                    while i < n and data[i] >= 32 and data[i] not in (0x2F, 0x3E):
                        i += 1
                if data.startswith(b"/>", i):
                    stack.pop()
                    i += 2
                elif i < n and data[i] == 0x3E:
                    i += 1
                elif i < n and data[i] == 0:
                    self.fail_zero(i)
                else:
                    self.fail(b"Syntax error in open tag '%s'" % data[start:i][:255])
                continue
            if not stack:
                self.fail(b"Text outside of a tag!")
            j = data.find(b"<", i, n)
            if j < 0:
                j = n
            run = data[i:j]
            zero = run.find(b"\0")
            if zero >= 0:
                self.line += run.count(b"\n", 0, zero)
                self.fail_zero(i + zero)
            self.line += run.count(b"\n")
            end = len(run)
            while end > 0 and _is_space(run[end - 1]):
                end -= 1
            stack[-1].pieces.append(run[:end])
            i = j
        if root is None:
            raise ParseError(b"No data in XML file!")
        if stack:
            raise ParseError(b"Unclosed tag in XML file! (%s)" % show(self.source))
        return root


def parse_xml(data, source=None):
    return _Parser(data, source).parse()


def load_xml(name, data):
    """The document of a table file, or raises ParseError with the loader's reason."""
    if data is None:
        raise ParseError(b'File "%s" does not exist.' % name)
    if len(data) == 0:
        raise ParseError(b"File %s is 0 bytes!" % name)
    return parse_xml(data, name)


def find_child(element, name):
    if element is None:
        return None
    for child in element.children:
        if equal_nocase(child.name, name):
            return child
    return None


def find_all(element, name):
    if element is None:
        return []
    return [child for child in element.children if equal_nocase(child.name, name)]


def get_text(element):
    return None if element is None else element.text


def child_text(element, name):
    return get_text(find_child(element, name))


def get_bool(element, default):
    text = get_text(element)
    if text is None:
        return default
    return _ascii_lower(text) in (b"yes", b"true", b"1")


C_SPACE = b" \t\n\v\f\r"


def _strtod_prefix(text):
    """The value the standard strtod reads from the start of the text (0.0 when nothing fits)."""
    s = text.decode("latin-1")
    i = 0
    while i < len(s) and s[i] in " \t\n\v\f\r":
        i += 1
    j = i
    if j < len(s) and s[j] in "+-":
        j += 1
    rest = s[j:].lower()
    sign = -1.0 if j > i and s[i] == "-" else 1.0
    for word in ("infinity", "inf"):
        if rest.startswith(word):
            return sign * float("inf")
    if rest.startswith("nan"):
        return math.copysign(float("nan"), sign)
    if rest.startswith("0x"):
        k = j + 2
        digits = ""
        while k < len(s) and (s[k] in "0123456789abcdefABCDEF" or (s[k] == "." and "." not in digits)):
            digits += s[k]
            k += 1
        if digits.strip(".") == "":
            return sign * 0.0
        exp = ""
        if k < len(s) and s[k] in "pP":
            m = k + 1
            e = ""
            if m < len(s) and s[m] in "+-":
                e += s[m]
                m += 1
            while m < len(s) and s[m].isdigit() and s[m].isascii():
                e += s[m]
                m += 1
            if e.lstrip("+-"):
                exp = "p" + e
        try:
            return sign * float.fromhex("0x" + digits + (exp or "p0"))
        except OverflowError:
            return sign * float("inf")
    k = j
    mantissa = ""
    while k < len(s) and "0" <= s[k] <= "9":
        mantissa += s[k]
        k += 1
    if k < len(s) and s[k] == ".":
        mantissa += "."
        k += 1
        while k < len(s) and "0" <= s[k] <= "9":
            mantissa += s[k]
            k += 1
    if mantissa.strip(".") == "":
        return 0.0
    if k < len(s) and s[k] in "eE":
        m = k + 1
        e = ""
        if m < len(s) and s[m] in "+-":
            e += s[m]
            m += 1
        digits = ""
        while m < len(s) and "0" <= s[m] <= "9":
            digits += s[m]
            m += 1
        if digits:
            mantissa += "e" + e + digits
    value = float(mantissa)
    return sign * value


def get_float(element, default):
    text = get_text(element)
    if text is None:
        return default
    return f32(_strtod_prefix(text))


def _digits_value(s, i, base):
    value = 0
    any_digit = False
    while i < len(s):
        d = s[i]
        if 48 <= d <= 57:
            v = d - 48
        elif 97 <= d <= 102:
            v = d - 87
        elif 65 <= d <= 70:
            v = d - 55
        else:
            break
        if v >= base:
            break
        value = value * base + v
        any_digit = True
        i += 1
    return value, any_digit


def _saturate_i32(value):
    return max(-0x80000000, min(0x7FFFFFFF, value))


def strtol_i32(text, base):
    """strtol of the text (base 0 or 10), saturated to the signed 32-bit range."""
    i = 0
    while i < len(text) and text[i] in C_SPACE:
        i += 1
    negative = False
    if i < len(text) and text[i] in b"+-":
        negative = text[i] == 0x2D
        i += 1
    if base == 0:
        if text[i:i + 2].lower() == b"0x" and i + 2 < len(text) and _digits_value(text, i + 2, 16)[1]:
            base, i = 16, i + 2
        elif text[i:i + 1] == b"0":
            base = 8
        else:
            base = 10
    value, _ = _digits_value(text, i, base)
    return _saturate_i32(-value if negative else value)


def get_int(element, default):
    text = get_text(element)
    if text is None:
        return default
    return strtol_i32(text, 0)


def get_uint(element, default):
    text = get_text(element)
    if text is None:
        return default
    i = 0
    while i < len(text) and text[i] in C_SPACE:
        i += 1
    negative = False
    if i < len(text) and text[i] in b"+-":
        negative = text[i] == 0x2D
        i += 1
    value, any_digit = _digits_value(text, i, 10)
    if not any_digit:
        return default
    if value > 0xFFFFFFFFFFFFFFFF:
        value = 0xFFFFFFFFFFFFFFFF
    elif negative:
        value = -value
    return value & 0xFFFFFFFF


def low8(element):
    return get_int(element, 0) & 0xFF


def is_yes(text):
    return equal_nocase(text, b"yes")


# ---------------------------------------------------------------------------------------------
# The data image: allocations from the 1 MiB pool "data" in reading order.

POOL_SIZE = 1048576
MARKER = "empty"  # reference of an array with no element


class CrunchFailure(Exception):
    pass


class Image:
    def __init__(self):
        self.cursor = 0

    def alloc(self, size, align):
        if size == 0:
            return MARKER
        pos = (self.cursor + align - 1) & ~(align - 1)
        if pos + size > POOL_SIZE:
            raise CrunchFailure("pool")
        self.cursor = pos + size
        return pos

    def strdup(self, text):
        if text is None:
            return None
        return (self.alloc(len(text) + 1, 1), text)


class Record:
    def __init__(self, **fields):
        self.__dict__.update(fields)


VCCT_VARIANT, VCCT_TEXTURE, VCCT_PERFORMANCE, VCCT_COLOR, VCCT_CHASSIS = 0, 1, 2, 3, 4
VCCT_DIRT, VCCT_GRIME, VCCT_LICENSE_PLATE, VCCT_UNDERGLOW = 5, 7, 9, 10

PERFORMANCE_FLAGS = [b"Gives NOS", b"Hydraulics", b"Torque", b"Tire Durability", b"Reinforced Frame",
                     b"Reinforced Bumper", b"Adjustable Suspension", b"Kneecappers"]

TRIM = b" \t\n\r"


def split_fields(text):
    return [field for field in text.split(b",") if field != b""]


class Crunch:
    def __init__(self, out):
        self.out = out  # list of output lines (bytes, without line end)
        self.image = Image()
        self.image.alloc(40, 4)
        self.slots = []
        self.slots_ref = None
        self.clean = None
        self.externalized_components = None
        self.externalized_wheel_groups = None
        self.variants = []
        self.variants_ref = None

    def error(self, text):
        self.out.append(text)

    info = warning = error

    def over_limit(self, what, file_name, limit):
        self.error(b"%s in '%s' exceeds %d" % (what, file_name, limit))
        raise CrunchFailure(what)

    def check_u8(self, count, what, owner, file_name):
        if count > 255:
            self.over_limit(b"%s '%s'" % (what, show(owner)), file_name, 255)

    # -- shared operations ----------------------------------------------------------------------

    def read_name_list(self, text, file_name):
        if text is None:
            return []
        fields = split_fields(text[:1023])
        if len(fields) > 128:
            self.over_limit(b"Material list", file_name, 128)
        return [crc_str_lower(field.strip(TRIM)) for field in fields]

    def alloc_values(self, values):
        return self.image.alloc(4 * len(values), 4)

    def find_component(self, slot_name, component_name):
        s = crc_str_lower(slot_name)
        c = crc_str_lower(component_name)
        for slot in self.slots:
            if crc_str_lower(slot.name[1] if slot.name else None) != s:
                continue
            for component in slot.components:
                if component.name_crc == c:
                    return component
            self.error(b"Could not find component named %s in slot %s." %
                       (show(component_name), show(slot_name)))
        self.error(b"Could not find slot named %s." % show(slot_name))
        return None

    # -- customization table --------------------------------------------------------------------

    def read_customization_table(self, file_name, data):
        self.info(b"molvar: Crunching customization table %s." % file_name)
        try:
            document = load_xml(file_name, data)
        except ParseError as reason:
            self.error(b"Could not parse customization table '%s'." % file_name)
            self.error(reason.args[0])
            return False
        table = find_child(document, b"Table")
        if table is None:
            self.error(b"Not a valid table file.")
            return False
        p = find_child(table, b"Custom_vehicle_properties")
        if p is None:
            self.error(b"Could not find a vehicle entry in the table '%s'." % file_name)
            return False
        self.read_clean(find_child(p, b"Clean_Components"), file_name)
        n = find_child(p, b"Component_Slots")
        k = find_child(p, b"Color_Slots")
        slot_elements = find_all(n, b"Slot") + find_all(k, b"Slot")
        if len(slot_elements) > 256:
            self.over_limit(b"Slot count", file_name, 256)
        self.slots = [Record(name=None, camera=None, components=[], components_ref=None, vid_count=0,
                             demo_derby=0, index=i) for i in range(len(slot_elements))]
        self.slots_ref = self.image.alloc(16 * len(slot_elements), 4)
        self.pending = []
        index = 0
        for element in find_all(n, b"Slot"):
            if not self.read_component_slot(self.slots[index], element, file_name):
                return False
            index += 1
        for target, slot_name, component_name in self.pending:
            target[0] = self.find_component(slot_name, component_name)
        for element in find_all(k, b"Slot"):
            self.read_color_slot(self.slots[index], element, index, file_name)
            index += 1
        self.externalized_components = self.read_externalized(
            find_child(p, b"Externalized_Components"), b"Externalized_Element", b"Externalized_Component")
        self.externalized_wheel_groups = self.read_externalized(
            find_child(p, b"Externalized_Wheel_Groups"), b"Wheel_Group_Element", b"Group")
        return True

    def read_externalized(self, x, element_name, text_name):
        if x is None:
            return None
        elements = find_all(x, element_name)
        ref = self.image.alloc(4 * len(elements), 4)
        return Record(ref=ref, texts=[self.image.strdup(child_text(e, text_name)) for e in elements])

    def read_clean(self, e, file_name):
        elements = find_all(e, b"Clean_Element")
        self.clean = []
        if not elements:
            self.clean_ref = None
            return
        self.clean_ref = self.image.alloc(16 * len(elements), 4)
        for element in elements:
            text = child_text(element, b"Material_List")
            materials, materials_ref = [], None
            if text is not None:
                fields = split_fields(text)
                if len(fields) > 128:
                    self.over_limit(b"Clean component material list", file_name, 128)
                materials = [crc_str_lower(f.strip(TRIM)) for f in fields]
                materials_ref = self.alloc_values(materials)
            record = Record(materials=materials, materials_ref=materials_ref,
                            texture_variable_crc=crc_str_lower(child_text(element, b"Texture_Variable_Name")),
                            texture_image_name=self.image.strdup(child_text(element, b"Texture_Image_Name")))
            self.clean.append(record)

    def read_slot_head(self, slot, element):
        slot.name = self.image.strdup(child_text(element, b"Name"))
        camera = child_text(element, b"Camera_Info")
        if camera is not None and not equal_nocase(camera, b"(none selected)"):
            slot.camera = self.image.strdup(camera)

    def read_component_slot(self, slot, element, file_name):
        slot.vid_count = 1
        self.read_slot_head(slot, element)
        slot.demo_derby = 1 if get_bool(find_child(element, b"Demo_Derby_Component"), False) else 0
        elements = find_all(find_child(element, b"Components"), b"Component")
        self.check_u8(len(elements), b"Component count of slot", slot.name and slot.name[1], file_name)
        slot.components_ref = self.image.alloc(60 * len(elements), 4)
        for j, component_element in enumerate(elements):
            component = self.new_component(slot, j)
            slot.components.append(component)
            if not self.read_component(slot, component, component_element, file_name):
                return False
        return True

    def new_component(self, slot, j):
        base = slot.components_ref
        return Record(pos=base + 60 * j, name_crc=0, display_name=None, price=0, kind=None, flags=0,
                      slot=slot, colors=[], colors_ref=None)

    def component_head(self, component, element):
        name = child_text(element, b"Name")
        component.name_crc = crc_str_lower(name)
        component.display_name = self.image.strdup(child_text(element, b"DisplayName"))
        component.price = get_int(find_child(element, b"Price"), 0)
        if is_yes(child_text(element, b"Buyable")):
            component.flags |= 0x02
        if is_yes(child_text(element, b"No_Backseat_Passengers")):
            component.flags |= 0x04
        return name

    def read_vid_list(self, text):
        return [strtol_i32(field, 10) for field in split_fields(text[:127])]

    def read_component(self, slot, component, element, file_name):
        name = self.component_head(component, element)
        properties = find_child(element, b"Properties")
        kinds = [b"Variant_component", b"Texture_component", b"Performance_component", b"Dirt_component",
                 b"Grime_component", b"License_plate", b"Underglow"]
        chosen = None
        for kind_name in kinds:
            chosen = find_child(properties, kind_name)
            if chosen is not None:
                break
        if chosen is None:
            self.error(b"Failed to get the type for component \"%s\"!" % show(name))
            return False
        kind_name = _ascii_lower(chosen.name)
        image = self.image
        c = component
        if kind_name == b"variant_component":
            v = chosen
            c.kind = VCCT_CHASSIS if equal_nocase(slot.name[1] if slot.name else None, b"chassis") else VCCT_VARIANT
            c.vids, c.vids_ref = [], None
            text = child_text(v, b"VID_list")
            if text is not None:
                c.vids = self.read_vid_list(text)
                c.vids_ref = self.alloc_values(c.vids)
                slot.vid_count = max(slot.vid_count, len(c.vids))
            c.materials = self.read_name_list(child_text(v, b"Material_list"), file_name)
            c.materials_ref = self.alloc_values(c.materials) if child_text(v, b"Material_list") is not None else None
            if find_child(v, b"None_Component") is not None and get_bool(find_child(v, b"None_Component"), False):
                c.flags |= 0x10
            c.required, c.required_ref = [], None
            r = find_child(v, b"Required_list")
            if r is not None:
                elements = find_all(r, b"Required_Element")
                if len(elements) > 255:
                    self.over_limit(b"Required component list", file_name, 255)
                c.required_ref = image.alloc(4 * len(elements), 4)
                for e in elements:
                    cell = [None]
                    c.required.append(cell)
                    if len(self.pending) >= 64:
                        self.over_limit(b"Required components", file_name, 64)
                    self.pending.append((cell, (child_text(e, b"Slot") or b"")[:31],
                                         (child_text(e, b"Component") or b"")[:31]))
            c.externalized_name_crc = c.icon_crc = 0
            x = find_child(v, b"Externalized_Name")
            if x is not None:
                c.externalized_name_crc = crc_str_lower(get_text(x))
                icon = child_text(element, b"Icon_name")
                c.icon_crc = 0 if icon is None or equal_nocase(icon, b"ui_menu_none") else crc_str_lower(icon)
        elif kind_name == b"texture_component":
            t = chosen
            c.kind = VCCT_TEXTURE
            text = child_text(t, b"Material_list")
            c.materials = self.read_name_list(text, file_name)
            c.materials_ref = self.alloc_values(c.materials) if text is not None else None
            c.texture_variable_crc = crc_str_lower(child_text(t, b"Texture_var_name"))
            bitmap = child_text(t, b"Texture_bmp_name")
            c.texture_bitmap = image.strdup(bitmap if bitmap is not None else b"Dcl_Blank.tga")
            c.distance_field = 1 if is_yes(child_text(t, b"Distance_Field")) else 0
            c.null_component = 1 if is_yes(child_text(t, b"Null_Component")) else 0
            c.shader_constant_crc = crc_str_lower(child_text(t, b"Color_Shader_Constant_Name"))
            c.color = [1.0, 1.0, 1.0, 1.0]
            k = find_child(t, b"Color")
            if k is not None:
                channels = [min(get_uint(find_child(k, n), 0), 255) for n in (b"Red", b"Green", b"Blue")]
                c.color[0:3] = color_to_linear(channels + [255])[0:3]
            c.color[3] = get_float(find_child(t, b"Color_Opacity"), 1.0)
        elif kind_name == b"performance_component":
            c.kind = VCCT_PERFORMANCE
            q = find_child(chosen, b"Performance_flags")
            c.performance = [1 if has_flag(q, name) else 0 for name in PERFORMANCE_FLAGS]
        elif kind_name == b"dirt_component":
            c.kind = VCCT_DIRT
            c.dirt_map = image.strdup(child_text(chosen, b"Dirt_Map"))
            text = child_text(chosen, b"Material_list")
            c.materials = self.read_name_list(text, file_name)
            c.materials_ref = self.alloc_values(c.materials) if text is not None else None
        elif kind_name == b"grime_component":
            c.kind = VCCT_GRIME
            c.grime_amount_name = image.strdup(child_text(chosen, b"Externalized_Grime_Amount"))
            c.grime_map = image.strdup(child_text(chosen, b"Grime_Map"))
            text = child_text(chosen, b"Material_list")
            c.materials = self.read_name_list(text, file_name)
            c.materials_ref = self.alloc_values(c.materials) if text is not None else None
        elif kind_name == b"license_plate":
            lp = chosen
            c.kind = VCCT_LICENSE_PLATE
            text = child_text(lp, b"License_Text")
            c.license_text = image.strdup(text) if text else None
            text = child_text(lp, b"Background_Image")
            c.background_image = image.strdup(text) if text else None
            c.font_scale = get_float(find_child(lp, b"Font_Scale"), 0.0)
            c.font_color = [f32(get_float(find_child(lp, n), 0.0) / 255.0)
                            for n in (b"Font_Red", b"Font_Green", b"Font_Blue")]
            c.vids, c.vids_ref = [], None
            text = child_text(lp, b"VID_list")
            if text is not None:
                c.vids = self.read_vid_list(text)
                c.vids_ref = self.alloc_values(c.vids)
                slot.vid_count = max(slot.vid_count, len(c.vids) & 0xFF)
        else:
            c.kind = VCCT_UNDERGLOW
            k = find_child(chosen, b"Color")
            c.rgb = [get_int(find_child(k, n), 0) & 0xFF for n in (b"Red", b"Green", b"Blue")]
        return True

    def read_color_slot(self, slot, element, index, file_name):
        self.read_slot_head(slot, element)
        elements = find_all(find_child(element, b"Components"), b"Component")
        self.check_u8(len(elements), b"Component count of slot", slot.name and slot.name[1], file_name)
        slot.components_ref = self.image.alloc(60 * len(elements), 4)
        for j, component_element in enumerate(elements):
            c = self.new_component(slot, j)
            slot.components.append(c)
            c.kind = VCCT_COLOR
            name = self.component_head(c, component_element)
            entries = find_all(find_child(component_element, b"Color_slots"), b"Color_slot")
            self.check_u8(len(entries), b"Color count of component", name, file_name)
            ref = self.image.alloc(40 * len(entries), 4)
            for n, q in enumerate(entries):
                c.colors_ref = ref
                entry = self.read_color_entry(q, index, file_name)
                entry.pos = ref + 40 * n
                c.colors.append(entry)

    def read_color_entry(self, q, index, file_name):
        image = self.image
        e = Record(borrowed=[], borrowed_components_ref=None, borrowed_colors_ref=None)
        e.name_crc = crc_str_n(child_text(q, b"Name"))
        e.display_name = image.strdup(child_text(q, b"DisplayName"))
        text = child_text(q, b"Material_list")
        e.materials, e.materials_ref = [], None
        if text is not None:
            e.materials = self.read_name_list(text, file_name)
            e.materials_ref = self.alloc_values(e.materials)
        else:
            grid = find_all(find_child(q, b"Color_Components_Grid"), b"Component_Element")
            e.borrowed_components_ref = image.alloc(4 * len(grid), 4)
            e.borrowed_colors_ref = image.alloc(4 * len(grid), 4)
            for g in grid:
                e.borrowed.append(self.borrow(child_text(g, b"Slot"), child_text(g, b"Component"), index))
        palettes = find_all(find_child(q, b"Palettes"), b"Palette")
        self.check_u8(len(palettes), b"Palette count of color", child_text(q, b"Name"), file_name)
        e.palette_names_ref = image.alloc(4 * len(palettes), 4)
        e.palette_prices_ref = image.alloc(4 * len(palettes), 4)
        e.palettes = []
        for palette in palettes:
            e.palettes.append((image.strdup(child_text(palette, b"Name")), get_int(find_child(palette, b"Price"), 0)))
        e.flags = 0x01 if equal_nocase(child_text(q, b"Advanced"), b"advanced") else 0
        e.required_vids, e.required_vids_ref = [], None
        text = child_text(q, b"Required_VIDs")
        if text is not None:
            fields = split_fields(text)
            if len(fields) > 128:
                self.over_limit(b"Required VID list", file_name, 128)
            e.required_vids = [strtol_i32(field, 10) for field in fields]
            if e.required_vids:
                e.required_vids_ref = self.alloc_values(e.required_vids)
        if is_yes(child_text(q, b"All_VID_Required")):
            e.flags |= 0x02
        return e

    def borrow(self, slot_text, component_text, index):
        s = crc_str_lower(slot_text)
        u = crc_str_n(component_text)
        for slot in self.slots[:index]:
            if crc_str_lower(slot.name[1] if slot.name else None) != s:
                continue
            for component in slot.components:
                if component.kind != VCCT_COLOR:
                    continue
                for color in component.colors:
                    if color.name_crc == u:
                        return (component, color)
        self.error(b"Could not find the borrowed color component with slot=%s and component=%s" %
                   (show(slot_text), show(component_text)))
        return (None, None)

    # -- variant table --------------------------------------------------------------------------

    def read_variant_table(self, file_name, data):
        self.info(b"molvar: Crunching variant table %s." % file_name)
        try:
            document = load_xml(file_name, data)
        except ParseError as reason:
            self.error(b"Could not parse variant table %s.\n" % file_name)
            self.error(reason.args[0])
            return False
        table = find_child(document, b"Table")
        if table is None:
            self.error(b"Not a valid table file.")
            return False
        vehicle = find_child(table, b"Vehicle")
        if vehicle is None:
            self.error(b"Could not find a vehicle entry in the table %s." % file_name)
            return False
        elements = find_all(find_child(vehicle, b"Variants"), b"Variant")
        self.variants_ref = self.image.alloc(48 * len(elements), 4)
        for w in elements:
            self.variants.append(self.read_variant(w, file_name))
        self.scale_weights()
        return True

    def read_variant(self, w, file_name):
        image = self.image
        v = Record()
        name = child_text(w, b"Name")
        v.name = image.strdup(name)
        v.name_crc = crc_str_lower(name)
        v.weight = get_float(find_child(w, b"Weight"), 0.0)
        v.parking_weight = get_float(find_child(w, b"ParkingWeight"), 0.0)
        v.type = 4
        type_text = child_text(w, b"Type")
        if type_text is not None:
            for word, value in ((b"rich", 0), (b"poor", 1), (b"riced", 3), (b"pimped", 2), (b"normal", 4)):
                if equal_nocase(type_text, word):
                    v.type = value
                    break
            else:
                self.warning(b"Unrecognized vehicle variant type %s." % type_text)
        v.bitmap = image.strdup(child_text(w, b"Bitmap"))
        v.flags = 0
        for bit, flag in ((1, b"Siren"), (2, b"Fully_Customizable"), (4, b"Has_Peg")):
            if child_text(w, flag) == b"1":
                v.flags |= bit
        v.display_name = image.strdup(child_text(w, b"Display_Name"))
        file_id = get_uint(find_child(w, b"File_Id"), 0xFFFFFFFF)
        v.file_id = 0xFFFE if file_id > 0xFFFF else file_id
        groups = find_all(find_child(w, b"Components"), b"Component_Group")
        self.check_u8(len(groups), b"Component group count of variant", name, file_name)
        v.component_groups_ref = image.alloc(8 * len(groups), 4)
        v.component_groups = [self.read_component_group(g, name, file_name) for g in groups]
        groups = find_all(find_child(w, b"Colors"), b"Color_Group")
        self.check_u8(len(groups), b"Color group count of variant", name, file_name)
        v.color_groups_ref = image.alloc(8 * len(groups), 4)
        v.color_groups = [self.read_color_group(g, name, file_name) for g in groups]
        wheels = find_child(w, b"Wheels")
        v.wheels, v.wheels_ref = [], None
        if wheels is not None:
            groups = find_all(wheels, b"Wheel_Group")
            self.check_u8(len(groups), b"Wheel group count of variant", name, file_name)
            v.wheels_ref = image.alloc(5 * len(groups), 4)
            v.wheels = [[low8(find_child(g, n)) for n in
                         (b"Front_Width", b"Front_Size", b"Rear_Width", b"Rear_Size", b"Weight")] for g in groups]
        return v

    def read_component_group(self, g, variant_name, file_name):
        chances = find_all(find_child(g, b"Component_Chances"), b"Component_Chance")
        group = Record(ref=self.image.alloc(8 * len(chances), 4), chances=[])
        for e in chances:
            chance = Record(weight=low8(find_child(e, b"Weight")))
            elements = find_all(find_child(e, b"Components"), b"Component_Element")
            x = find_child(e, b"Externalized_Components")
            externalized = find_all(x, b"Externalized_Component")
            self.check_u8(len(elements) + len(externalized), b"Component chance entry count of variant",
                          variant_name, file_name)
            chance.ref = self.image.alloc(4 * (len(elements) + len(externalized)), 4)
            chance.components = [self.find_component(child_text(c, b"Slot"), child_text(c, b"Component"))
                                 for c in elements]
            chance.externalized = [self.image.strdup(child_text(c, b"Component")) for c in externalized]
            group.chances.append(chance)
        return group

    def read_color_group(self, g, variant_name, file_name):
        chances = find_all(find_child(g, b"Color_Chances"), b"Color_Chance")
        group = Record(ref=self.image.alloc(8 * len(chances), 4), chances=[])
        for e in chances:
            chance = Record(weight=low8(find_child(e, b"Weight")), choices=[])
            choices = find_all(find_child(e, b"Color_Choices"), b"Color_Choice")
            self.check_u8(len(choices), b"Color choice count of variant", variant_name, file_name)
            chance.ref = self.image.alloc(16 * len(choices), 4)
            for y in choices:
                choice = Record()
                choice.component = self.find_component(child_text(y, b"Slot"), child_text(y, b"Component"))
                color_slot = child_text(y, b"Color_Slot")
                u = crc_str_n(color_slot)
                choice.color_index = None
                if choice.component is not None and choice.component.kind == VCCT_COLOR:
                    for n, color in enumerate(choice.component.colors):
                        if color.name_crc == u:
                            choice.color_index = n
                            break
                if choice.color_index is None:
                    self.warning(b"Could not find the specified color slot '%s'." % show(color_slot))
                    choice.color_index = 0
                r = find_child(y, b"Color")
                pool = child_text(r, b"Color_Pool")
                if pool is not None:
                    choice.source, choice.source_name = 0, self.image.strdup(pool)
                else:
                    choice.source, choice.source_name = 1, self.image.strdup(child_text(r, b"Color_Set"))
                chance.choices.append(choice)
            group.chances.append(chance)
        return group

    def scale_weights(self):
        if len(self.variants) == 1:
            self.variants[0].weight = 100.0
            return
        total = 0.0
        for v in self.variants:
            total = f32(total + v.weight)
        if total == 0.0:
            return
        factor = 100.0 / total
        for v in self.variants:
            v.weight = f32(v.weight * factor)


def show(text):
    return b"(null)" if text is None else text


def has_flag(element, name):
    for flag in find_all(element, b"Flag"):
        if equal_nocase(flag.text, name):
            return True
    return False


C_03928, C_1292, C_055, C_1055, C_24 = f32(0.03928), f32(12.92), f32(0.055), f32(1.055), f32(2.4)


def srgb_to_linear(b):
    v = f32(b / 255.0)
    if v > C_03928:
        x = f32((v + C_055) / C_1055)
        return f32(x ** C_24)
    return f32(v / C_1292)


def color_to_linear(channels):
    r, g, b, a = channels
    return [srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), f32(a / 255.0)]


# ---------------------------------------------------------------------------------------------
# The target file.

NULL = 0xFFFFFFFF


def ref(value):
    """Image position of a reference (null and the empty-array marker both become all ones)."""
    if value is None or value == MARKER:
        return NULL
    if isinstance(value, tuple):
        return value[0]
    if isinstance(value, Record):
        return value.pos
    return value


class Writer:
    def __init__(self):
        self.data = bytearray()

    def pad(self):
        while len(self.data) % 4:
            self.data.append(0)

    def u32(self, *values):
        for value in values:
            self.data += struct.pack("<I", value & 0xFFFFFFFF)

    def raw(self, data):
        self.data += data

    def string(self, text):
        if text is not None:
            self.data += text[1] + b"\0"


def slot_pos(crunch, slot):
    return crunch.slots_ref + 16 * slot.index


def component_record(crunch, c):
    head = struct.pack("<IIiI", c.name_crc, ref(c.display_name), c.price, c.kind)
    k = c.kind
    if k in (VCCT_VARIANT, VCCT_CHASSIS):
        kind = struct.pack("<BBBBIIIII", len(c.vids), len(c.materials), len(c.required), 0, ref(c.vids_ref),
                           ref(c.materials_ref), ref(c.required_ref), c.externalized_name_crc, c.icon_crc)
    elif k == VCCT_TEXTURE:
        kind = struct.pack("<BBBBIIII4f", c.null_component, c.distance_field, len(c.materials), 0,
                           ref(c.materials_ref), c.texture_variable_crc, ref(c.texture_bitmap),
                           c.shader_constant_crc, *c.color)
    elif k == VCCT_PERFORMANCE:
        kind = bytes(c.performance)
    elif k == VCCT_COLOR:
        kind = struct.pack("<BBBBI", len(c.colors), 0, 0, 0, ref(c.colors_ref if c.colors else None))
    elif k == VCCT_DIRT:
        kind = struct.pack("<IIB", ref(c.dirt_map), ref(c.materials_ref), len(c.materials))
    elif k == VCCT_GRIME:
        kind = struct.pack("<IIIB", ref(c.grime_map), ref(c.grime_amount_name), ref(c.materials_ref),
                           len(c.materials))
    elif k == VCCT_LICENSE_PLATE:
        kind = struct.pack("<I3ffIII", ref(c.license_text), *c.font_color, c.font_scale, ref(c.background_image),
                           len(c.vids), ref(c.vids_ref))
    else:
        kind = bytes(c.rgb)
    kind = kind.ljust(36, b"\0")
    return head + kind + struct.pack("<IB3x", slot_pos(crunch, c.slot), c.flags)


def write_component_items(w, crunch, c):
    w.string(c.display_name)
    k = c.kind
    if k in (VCCT_VARIANT, VCCT_CHASSIS):
        if c.vids:
            w.pad()
            w.u32(*c.vids)
        if c.materials:
            w.pad()
            w.u32(*c.materials)
        if c.required:
            w.pad()
            w.u32(*[ref(cell[0]) for cell in c.required])
    elif k == VCCT_TEXTURE:
        w.pad()
        w.u32(*c.materials)
        w.string(c.texture_bitmap)
    elif k == VCCT_COLOR:
        w.pad()
        for e in c.colors:
            w.raw(struct.pack("<IIIIIIIIIBBBB", ref(e.display_name), e.name_crc, ref(e.materials_ref),
                              ref(e.palette_names_ref), ref(e.palette_prices_ref), ref(e.required_vids_ref),
                              ref(e.borrowed_components_ref), ref(e.borrowed_colors_ref), len(e.borrowed),
                              len(e.materials), len(e.palettes), len(e.required_vids), e.flags))
        for e in c.colors:
            w.string(e.display_name)
            if e.materials:
                w.pad()
                w.u32(*e.materials)
            if e.borrowed:
                w.pad()
                w.u32(*[ref(b[0]) for b in e.borrowed])
                w.pad()
                w.u32(*[ref(b[1]) for b in e.borrowed])
            w.pad()
            w.u32(*[ref(p[0]) for p in e.palettes])
            w.pad()
            w.u32(*[p[1] for p in e.palettes])
            for p in e.palettes:
                w.string(p[0])
            if e.required_vids:
                w.pad()
                w.u32(*e.required_vids)
    elif k == VCCT_DIRT:
        w.string(c.dirt_map)
        w.pad()
        w.u32(*c.materials)
    elif k == VCCT_GRIME:
        w.string(c.grime_amount_name)
        w.string(c.grime_map)
        w.pad()
        w.u32(*c.materials)
    elif k == VCCT_LICENSE_PLATE:
        w.string(c.license_text)
        w.string(c.background_image)
        if c.vids:
            w.pad()
            w.u32(*c.vids)


def write_target(crunch):
    w = Writer()
    w.u32(0x63767466, 2)
    w.pad()
    ext_c = crunch.externalized_components
    ext_w = crunch.externalized_wheel_groups
    w.u32(len(crunch.slots), ref(crunch.slots_ref), ref(crunch.clean_ref), len(crunch.clean),
          ref(crunch.variants_ref), len(crunch.variants), ref(ext_c.ref if ext_c else None),
          len(ext_c.texts) if ext_c else 0, ref(ext_w.ref if ext_w else None), len(ext_w.texts) if ext_w else 0)
    if crunch.clean:
        w.pad()
        for c in crunch.clean:
            w.u32(len(c.materials), ref(c.materials_ref), c.texture_variable_crc, ref(c.texture_image_name))
        for c in crunch.clean:
            w.pad()
            w.u32(*c.materials)
            w.string(c.texture_image_name)
    w.pad()
    for slot in crunch.slots:
        w.raw(struct.pack("<IIIBBBB", ref(slot.name), ref(slot.camera), ref(slot.components_ref),
                          len(slot.components), slot.vid_count, slot.demo_derby, 0))
    for slot in crunch.slots:
        w.string(slot.name)
        w.string(slot.camera)
        w.pad()
        for c in slot.components:
            w.raw(component_record(crunch, c))
        for c in slot.components:
            write_component_items(w, crunch, c)
    for lst in (ext_c, ext_w):
        w.pad()
        if lst:
            w.u32(*[ref(t) for t in lst.texts])
            for t in lst.texts:
                w.string(t)
    w.pad()
    for v in crunch.variants:
        w.raw(struct.pack("<IIffIIIIIIHBBBBxx", ref(v.name), v.name_crc, v.weight, v.parking_weight,
                          ref(v.bitmap), ref(v.display_name), v.type, ref(v.component_groups_ref),
                          ref(v.color_groups_ref), ref(v.wheels_ref), v.file_id, len(v.color_groups),
                          len(v.component_groups), len(v.wheels), v.flags))
    for v in crunch.variants:
        w.string(v.name)
        w.string(v.bitmap)
        w.string(v.display_name)
        w.pad()
        for g in v.component_groups:
            w.u32(ref(g.ref), len(g.chances))
        for g in v.component_groups:
            w.pad()
            for ch in g.chances:
                w.raw(struct.pack("<IBBBx", ref(ch.ref), len(ch.components) + len(ch.externalized),
                                  len(ch.externalized), ch.weight))
            for ch in g.chances:
                w.pad()
                w.u32(*[ref(c) for c in ch.components], *[ref(t) for t in ch.externalized])
                for t in ch.externalized:
                    w.string(t)
        w.pad()
        for g in v.color_groups:
            w.u32(ref(g.ref), len(g.chances))
        for g in v.color_groups:
            w.pad()
            for ch in g.chances:
                w.raw(struct.pack("<IBBxx", ref(ch.ref), len(ch.choices), ch.weight))
            for ch in g.chances:
                w.pad()
                for y in ch.choices:
                    w.u32(ref(y.component), y.color_index, y.source, ref(y.source_name))
                for y in ch.choices:
                    w.string(y.source_name)
        w.pad()
        for wheel in v.wheels:
            w.raw(bytes(wheel))
    return bytes(w.data)


# ---------------------------------------------------------------------------------------------
# The run.

YDIR_LINE = b"ydir_restore: Ydir file 'ydir_pc' not found!."


def target_file_name(vehicle):
    cut = max(vehicle.rfind(b"\\"), vehicle.rfind(b"/"))
    base = vehicle[cut + 1:][:255]
    dot = base.rfind(b".")
    if dot >= 0:
        base = base[:dot]
    return base + b".cvtf_pc"


def run(vehicle, cust_name, cust_data, variant_name, variant_data, output_folder=b"data\\tables\\vehicles\\"):
    """Answers (exit code, standard output bytes, target path or None, target bytes or None)."""
    out = [YDIR_LINE]
    crunch = Crunch(out)
    try:
        ok = crunch.read_customization_table(cust_name, cust_data) is True
        ok = ok and crunch.read_variant_table(variant_name, variant_data) is True
    except CrunchFailure:
        ok = False
    if not ok:
        out.append(b"crunch of '%s' failed." % vehicle)
        return 1, b"".join(line + b"\n" for line in out), None, None
    path = output_folder + target_file_name(vehicle)
    out.append(b"molvar: Writing out target %s." % path)
    return 0, b"".join(line + b"\n" for line in out), path, write_target(crunch)


def _read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    vehicle, cust, variant = (os.fsencode(a) for a in argv[1:4])
    folder = os.fsencode(argv[4]) if len(argv) > 4 else b"data\\tables\\vehicles\\"
    code, stdout, path, target = run(vehicle, cust, _read(cust), variant, _read(variant), folder)
    sys.stdout.buffer.write(stdout)
    if target is not None:
        os.makedirs(os.path.dirname(path) or b".", exist_ok=True)
        with open(path, "wb") as f:
            f.write(target)
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv))
