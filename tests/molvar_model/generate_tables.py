#!/usr/bin/env python3
"""Seeded generator of random vehicle table pairs (customization table and variant table).

The tables look like the game's: every component kind, color slots with palettes, borrowed colors
that are found and that are not, required components, externalized lists, variants with component
and color groups and wheel groups; and they are salted with the odd values the readers must take
(weights of 300, File_Id 70000, words in capitals, "(none selected)", blank and comma-only lists,
absent optional elements, empty arrays, comments inside texts).

    generate_tables.py <seed> <folder>   writes <folder>/cust.xtbl and <folder>/variants.xtbl

A second kind of pair is a typical vehicle of a given size, for measuring: every table crunches
without a failure, tab-indented as the game's tools write them, each table about the given number
of bytes; "limit" makes the largest pair whose record tree still fits the 1 MiB image (checked
with the crunch model).

    generate_tables.py --bytes <size or limit> <seed> <folder>
"""

import os
import random
import sys

WORDS = ["body", "trim", "glass", "rim", "hood", "spoiler", "skirt", "bumper", "grille", "decal", "stripe",
         "flame", "chrome", "matte", "neon", "plate", "dirt", "grime", "mud", "rust", "paint", "metal",
         "pearl", "candy", "gold", "ruby", "onyx", "azure", "jade", "caf\u00e9", "\u00c4rger", "r&amp;d",
         "twin turbo"]


STRESS = ["namelist", "vidlong", "required", "components", "palettes", "reqvids", "colors", "clean", "slots",
          "entries", "choices", "cgroups", "colgroups", "wheels", "huge", "dupes"]
EDGE_255 = ["huge", "required", "components", "palettes", "colors", "entries", "choices", "cgroups", "colgroups",
            "wheels"]


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.comp_slots = []   # (slot name, [component names])
        self.color_slots = []  # (slot name, [(component name, [color names])])
        self.future = []       # (slot name, component name) that later component slots are to have
        # A few tables reach or pass one of the readers' limits (8-bit counts, lists, slots).
        self.stress = None
        if self.chance(0.08):
            self.stress = self.r.choice(STRESS)
        self.edge = self.r.choice([255, 256]) if self.stress in EDGE_255 else self.r.choice([128, 129])

    def chance(self, p):
        return self.r.random() < p

    def word(self):
        return self.r.choice(WORDS)

    def name(self, prefix=""):
        if self.chance(0.01):
            return prefix + "a_very_long_component_name_beyond_thirty_one_" + self.word()
        n = prefix + self.word() + ("_" + str(self.r.randint(0, 99)) if self.chance(0.7) else "")
        return self.vary_case(n)

    def vary_case(self, text):
        roll = self.r.random()
        if roll < 0.1:
            return text.upper()
        if roll < 0.2:
            return text.capitalize()
        return text

    def text(self, value):
        """A text as it stands in the table, sometimes with blanks or a comment around its parts."""
        if value is None:
            return ""
        roll = self.r.random()
        if roll < 0.05 and len(value) > 1:
            cut = self.r.randint(1, len(value) - 1)
            return value[:cut] + self.r.choice(["<!-- note -->", " <!-- a\nnote --> ", "<split/>", "\n<b>x</b> "]) + value[cut:]
        if roll < 0.12:
            return "\n  " + value + "  \t\n"
        return value

    def el(self, tag, value, p_absent=0.0, p_empty=0.0):
        """One element holding a text: absent, empty, or the value."""
        if self.chance(p_absent):
            return ""
        if self.chance(p_empty):
            return self.r.choice(["<%s/>" % tag, "<%s></%s>" % (tag, tag), "<%s>  </%s>" % (tag, tag)])
        t = self.vary_tag(tag)
        return "<%s>%s</%s>" % (t, self.text(value), t)

    def vary_tag(self, tag):
        roll = self.r.random()
        if roll < 0.04:
            return tag.upper()
        if roll < 0.08:
            return tag.lower()
        return tag

    def open(self, tag):
        t = self.vary_tag(tag)
        attr = " id='%d'" % self.r.randint(0, 9) if self.chance(0.03) else ""
        return "<%s%s>" % (t, attr), "</%s>" % t

    def wrap(self, tag, inner):
        a, b = self.open(tag)
        return a + inner + b

    def int_text(self):
        return self.r.choice(["0", "1", "5", "100", "2500", "-5", " 12abc", "abc", "0x1F", "010", "08",
                              "99999999999", "300", "256", "-1", "+7", str(self.r.randint(0, 5000)),
                              "0xFFFFFFFF", "-99999999999", "2147483648", "-2147483649", "0x", "- 5", "-0x1F"])

    def float_text(self):
        return self.r.choice(["0", "1", "1.5", "2e3", "abc", "-1", ".5", "1e-3", "300", "12.75", "255",
                              "128", " 3.25", "7x", str(self.r.randint(0, 100)), "%.3f" % self.r.uniform(0, 50),
                              "1e40", "0x1p3", "-0", "1e-50", "INF", "nan", "-nan", "0x1.8", "1.17549435e-38",
                              "3.4028235e38", "3.40282357e38", "1e308", "0.1"])

    def yes_text(self):
        return self.r.choice(["yes", "YES", "Yes", "no", "true", "1", "0", " yes", "y"])

    def big(self, what):
        return self.stress == what and self.chance(0.5)

    def name_list(self):
        if self.big("namelist"):
            if self.chance(0.5):
                return ",".join(self.word() for _ in range(self.edge))
            return ", ".join(self.word() + str(i) for i in range(200))  # longer than 1023 characters
        roll = self.r.random()
        if roll < 0.1:
            return ",,"
        if roll < 0.15:
            return " , body"
        n = self.r.randint(1, 4)
        return self.r.choice([", ", ",", " ,", ",,"]).join(self.vary_case(self.word()) for _ in range(n))

    def vid_list(self):
        if self.big("vidlong"):
            return ",".join(str(i * 7) for i in range(60))  # longer than 127 characters
        roll = self.r.random()
        if roll < 0.08:
            return ",,"
        if roll < 0.14:
            return "3, ,17,,x"
        n = self.r.randint(1, 6)
        return self.r.choice([",", ", ", ",,"]).join(self.r.choice([str(self.r.randint(0, 40)), "-2", "+4", " 9",
                                                                     "99999999999", "7z"]) for _ in range(n))

    # -- customization table --------------------------------------------------------------------

    def slot_head(self, name):
        s = self.el("Name", name, p_absent=0.02)
        roll = self.r.random()
        if roll < 0.2:
            s += self.el("Camera_Info", self.r.choice(["(none selected)", "(NONE Selected)", "(None selected)"]))
        elif roll < 0.7:
            s += self.el("Camera_Info", "cam_" + self.word(), p_empty=0.1)
        return s

    def component_common(self, name):
        s = self.el("Name", name, p_absent=0.02)
        s += self.el("DisplayName", self.word().capitalize() + " " + self.word(), p_absent=0.1, p_empty=0.05)
        s += self.el("Price", self.int_text(), p_absent=0.2)
        s += self.el("Buyable", self.yes_text(), p_absent=0.3)
        s += self.el("No_Backseat_Passengers", self.yes_text(), p_absent=0.7)
        return s

    def required_list(self):
        items = ""
        count = self.r.randint(0, 3)
        if self.big("required"):
            count = self.r.choice([self.edge, 30, 33, 64, 65])
        for _ in range(count):
            slot, comp = self.pick_component(later_ok=True)
            items += self.wrap("Required_Element", self.el("Slot", slot, p_absent=0.03) +
                               self.el("Component", comp, p_absent=0.03))
        return self.wrap("Required_list", items)

    def pick_component(self, later_ok=False):
        """A (slot, component) pair: mostly one that exists, sometimes a miss of either part."""
        if later_ok and self.chance(0.15):
            # a component of a slot that comes later in the table: planned now, made later
            self.future.append((self.name(), self.name()))
            return self.future[-1]
        roll = self.r.random()
        slots = self.comp_slots + ([(s, [c for c, _ in cs]) for s, cs in self.color_slots] if later_ok else [])
        if slots and roll < 0.75:
            slot, comps = self.r.choice(slots)
            comp = self.r.choice(comps) if comps and self.chance(0.85) else self.name()
            if slot is not None and self.chance(0.1):
                slot = slot.swapcase()
            return slot, comp
        if roll < 0.85:
            return "nowhere", self.name()
        return self.name(), self.name()

    def kind_properties(self, slot_name):
        first = self.one_kind(slot_name)
        if first and self.chance(0.08):
            # two property elements: the earlier one in the readers' order decides, not the document
            second = self.one_kind(slot_name)
            return first + second if self.chance(0.5) else second + first
        return first

    def one_kind(self, slot_name):
        kind = self.r.choice(["variant", "variant", "texture", "performance", "dirt", "grime", "license",
                              "underglow", "both", "none"])
        if kind == "none" and not self.chance(0.3):
            kind = "variant"
        if kind in ("variant", "both"):
            v = ""
            if self.chance(0.7):
                v += self.el("VID_list", self.vid_list())
            if self.chance(0.6):
                v += self.el("Material_list", self.name_list(), p_empty=0.1)
            if self.chance(0.3):
                v += self.el("None_Component", self.yes_text())
            if self.chance(0.35):
                v += self.required_list()
            if self.chance(0.4):
                v += self.el("Externalized_Name", "ext_" + self.word(), p_empty=0.1)
            if self.chance(0.1):
                v += self.el("Icon_name", "ui_icon_inner")  # not the component's icon
            s = self.wrap("Variant_component", v)
            if kind == "both":
                other = self.wrap(self.r.choice(["Texture_component", "Underglow", "License_plate"]),
                                  self.el("Texture_var_name", "x"))
                s = s + other if self.chance(0.5) else other + s  # the variant kind wins either way
            return s
        if kind == "texture":
            t = ""
            if self.chance(0.6):
                t += self.el("Material_list", self.name_list())
            t += self.el("Texture_var_name", "var_" + self.word(), p_absent=0.3)
            t += self.el("Texture_bmp_name", self.word() + ".tga", p_absent=0.3)
            t += self.el("Distance_Field", self.yes_text(), p_absent=0.5)
            t += self.el("Null_Component", self.yes_text(), p_absent=0.5)
            t += self.el("Color_Shader_Constant_Name", "tint_" + self.word(), p_absent=0.4)
            if self.chance(0.6):
                t += self.wrap("Color", "".join(self.el(c, self.r.choice(
                    [str(self.r.randint(0, 255)), "300", "10", "11", "0", "255", "-1", "abc", "128"]), p_absent=0.1)
                    for c in ("Red", "Green", "Blue")))
            t += self.el("Color_Opacity", self.float_text(), p_absent=0.4)
            return self.wrap("Texture_component", t)
        if kind == "performance":
            flags = ["Gives NOS", "Hydraulics", "Torque", "Tire Durability", "Reinforced Frame",
                     "Reinforced Bumper", "Adjustable Suspension", "Kneecappers", "Turbo"]
            if self.chance(0.15):
                return self.wrap("Performance_component", "")
            inner = "".join(self.el("Flag", self.vary_case(f), p_empty=0.05)
                            for f in self.r.sample(flags, self.r.randint(0, 5)))
            return self.wrap("Performance_component", self.wrap("Performance_flags", inner))
        if kind == "dirt":
            d = self.el("Dirt_Map", "dirt_" + self.word() + ".tga", p_absent=0.2)
            if self.chance(0.6):
                d += self.el("Material_list", self.name_list())
            return self.wrap("Dirt_component", d)
        if kind == "grime":
            g = self.el("Externalized_Grime_Amount", "grime_" + self.word(), p_absent=0.2)
            g += self.el("Grime_Map", "gm_" + self.word() + ".tga", p_absent=0.2)
            if self.chance(0.6):
                g += self.el("Material_list", self.name_list())
            return self.wrap("Grime_component", g)
        if kind == "license":
            lp = self.el("License_Text", self.word().upper(), p_absent=0.2, p_empty=0.15)
            lp += self.el("Background_Image", "plate_" + self.word() + ".tga", p_absent=0.2, p_empty=0.15)
            lp += self.el("Font_Scale", self.float_text(), p_absent=0.2)
            for c in ("Font_Red", "Font_Green", "Font_Blue"):
                lp += self.el(c, self.float_text(), p_absent=0.2)
            if self.chance(0.6):
                lp += self.el("VID_list", self.vid_list())
            return self.wrap("License_plate", lp)
        if kind == "underglow":
            if self.chance(0.15):
                return self.wrap("Underglow", "")
            return self.wrap("Underglow", self.wrap("Color", "".join(
                self.el(c, self.r.choice([str(self.r.randint(0, 255)), "300", "-1", "0x10", "abc"]), p_absent=0.1)
                for c in ("Red", "Green", "Blue"))))
        return ""  # no property element: the read fails

    def component_slot(self, index):
        name = self.r.choice(["chassis", "CHASSIS", "Chassis"]) if index == 0 and self.chance(0.5) else self.name()
        if self.comp_slots and self.chance(0.08):
            name = self.comp_slots[-1][0]  # two slots of one name
        if self.stress == "dupes":
            name = self.r.choice(["door", "Door", "hood", None])
        planned = None
        if self.future and self.chance(0.7):
            name, planned = self.future.pop(0)
        comps = []
        body = ""
        count = self.r.choice([0, 1, 1, 2, 2, 3, 4])
        if self.big("components") or self.stress == "huge":
            count = self.edge
        if planned is not None:
            count = max(count, 1)
        for _ in range(count):
            cname = self.name()
            if comps and self.chance(0.05):
                cname = comps[0]
            if planned is not None and self.chance(0.5):
                cname, planned = planned, None
            comps.append(cname)
            props = self.kind_properties(name)
            if props == "" and self.chance(0.5):
                props = None
            inner = self.component_common(cname)
            if self.chance(0.4):
                inner += self.el("Icon_name", self.r.choice(["ui_menu_none", "UI_MENU_NONE", "ui_icon_" + self.word()]))
            if props is not None:
                inner += self.wrap("Properties", props)
            body += self.wrap("Component", inner)
        s = self.slot_head(name)
        if self.chance(0.5):
            s += self.el("Demo_Derby_Component", self.yes_text())
        if comps or self.chance(0.8):
            s += self.wrap("Components", body)
        self.comp_slots.append((name, comps))
        return self.wrap("Slot", s)

    def color_entry(self, earlier):
        cname = self.name("col_")
        s = self.el("Name", cname, p_absent=0.02)
        s += self.el("DisplayName", cname.capitalize(), p_absent=0.1)
        if self.chance(0.45):
            s += self.el("Material_list", self.name_list())
        elif self.chance(0.8):
            grid = ""
            for _ in range(self.r.randint(0, 3)):
                grid += self.wrap("Component_Element", self.borrow_pair(earlier))
            s += self.wrap("Color_Components_Grid", grid)
        if self.chance(0.85):
            pal = ""
            for _ in range(self.edge if self.big("palettes") else self.r.randint(0, 3)):
                pal += self.wrap("Palette", self.el("Name", "pal_" + self.word(), p_absent=0.05) +
                                 self.el("Price", self.int_text(), p_absent=0.2))
            s += self.wrap("Palettes", pal)
        s += self.el("Advanced", self.r.choice(["advanced", "ADVANCED", "basic", "Advanced"]), p_absent=0.5)
        if self.big("reqvids"):
            s += self.el("Required_VIDs", ",".join(str(i) for i in range(self.edge)))
        elif self.chance(0.4):
            s += self.el("Required_VIDs", self.r.choice([",,", "1", "2, 3", " , 4", "x,5", "-1,+2", "7,,8,"]))
        s += self.el("All_VID_Required", self.yes_text(), p_absent=0.6)
        return cname, self.wrap("Color_slot", s)

    def borrow_pair(self, earlier):
        """Slot and component texts of a borrowed color: one of an earlier color slot (often with
        the case of the color name changed), the current or a later slot, or nonsense."""
        roll = self.r.random()
        slot, color = None, None
        candidates = [(s, col) for s, comps in earlier for _, cols in comps for col in cols]
        if candidates and roll < 0.6:
            slot, color = self.r.choice(candidates)
            if self.chance(0.15):
                color = color.swapcase()
            if slot is not None and self.chance(0.15):
                slot = slot.upper()
        elif roll < 0.75 and self.comp_slots:
            slot, color = self.r.choice(self.comp_slots)[0], self.name("col_")
        else:
            slot, color = self.name(), self.name("col_")
        return self.el("Slot", slot, p_absent=0.03) + self.el("Component", color, p_absent=0.03)

    def color_slot(self):
        name = self.name("paint_")
        comps = []
        body = ""
        current = (name, comps)
        earlier = list(self.color_slots)
        for _ in range(self.r.choice([0, 1, 1, 2, 3])):
            cname = self.name()
            cols = []
            inner = self.component_common(cname)
            if self.chance(0.85):
                entries = ""
                for _ in range(self.edge if self.big("colors") else self.r.choice([0, 1, 2, 2, 3])):
                    col, xml = self.color_entry(earlier + [current])
                    cols.append(col)
                    entries += xml
                inner += self.wrap("Color_slots", entries)
            comps.append((cname, cols))
            body += self.wrap("Component", inner)
        s = self.slot_head(name)
        if comps or self.chance(0.8):
            s += self.wrap("Components", body)
        self.color_slots.append(current)
        return self.wrap("Slot", s)

    def customization(self):
        p = ""
        if self.chance(0.6):
            clean = ""
            for _ in range(self.r.randint(0, 3)):
                c = ""
                if self.big("clean"):
                    c += self.el("Material_List", ",".join(self.word() for _ in range(self.edge)))
                elif self.chance(0.7):
                    c += self.el("Material_List", self.name_list())
                c += self.el("Texture_Variable_Name", "mask_" + self.word(), p_absent=0.2)
                c += self.el("Texture_Image_Name", self.word() + "_clean.tga", p_absent=0.1)
                clean += self.wrap("Clean_Element", c)
            p += self.wrap("Clean_Components", clean)
        comp_part, color_part = "", ""
        if self.chance(0.9):
            count = self.r.randint(0, 5)
            if self.stress == "slots":
                count = self.r.choice([250, 256, 257])
            elif self.stress == "dupes":  # many slots of few names, some without a name
                count = self.r.randint(10, 40)
            elif self.stress == "huge":  # near and past the 1 MiB image
                count = self.r.choice([40, 60, 66, 72])
            comp_part = self.wrap("Component_Slots", "".join(self.component_slot(i) for i in range(count)))
        if self.chance(0.8):
            color_part = self.wrap("Color_Slots", "".join(self.color_slot() for _ in range(self.r.randint(0, 3))))
        p += color_part + comp_part if self.chance(0.15) else comp_part + color_part
        if self.chance(0.6):
            p += self.wrap("Externalized_Components", "".join(
                self.wrap("Externalized_Element", self.el("Externalized_Component", "ext_" + self.word(), p_absent=0.05))
                for _ in range(self.r.randint(0, 3))))
        if self.chance(0.5):
            p += self.wrap("Externalized_Wheel_Groups", "".join(
                self.wrap("Wheel_Group_Element", self.el("Group", "wg_" + self.word(), p_absent=0.05))
                for _ in range(self.r.randint(0, 3))))
        roll = self.r.random()
        if roll < 0.01:
            return '<root><Tablex>%s</Tablex></root>' % p
        if roll < 0.02:
            return '<root><Table><Vehicle>%s</Vehicle></Table></root>' % p
        head = '<?xml version="1.0" encoding="utf-8"?>\n<!-- generated -->\n' if self.chance(0.7) else ""
        return head + "<root>\n  <Table>\n    %s\n  </Table>\n</root>\n" % self.wrap("Custom_vehicle_properties", p)

    # -- variant table --------------------------------------------------------------------------

    def component_group(self):
        chances = ""
        for _ in range(self.r.randint(0, 3)):
            c = self.el("Weight", self.r.choice(["1", "50", "300", "256", "-1", "abc", "0x20"]), p_absent=0.1)
            if self.chance(0.85):
                elems = ""
                for _ in range(self.edge - 1 if self.big("entries") else self.r.randint(0, 3)):
                    slot, comp = self.pick_component(later_ok=True)
                    elems += self.wrap("Component_Element", self.el("Slot", slot, p_absent=0.02) +
                                       self.el("Component", comp, p_absent=0.02))
                c += self.wrap("Components", elems)
            if self.chance(0.35):
                c += self.wrap("Externalized_Components", "".join(
                    self.wrap("Externalized_Component", self.el("Component", "ext_" + self.word(), p_absent=0.05))
                    for _ in range(self.r.randint(0, 2))))
            chances += self.wrap("Component_Chance", c)
        return self.wrap("Component_Group", self.wrap("Component_Chances", chances) if self.chance(0.9) else "")

    def color_choice(self):
        pairs = [(s, c, cols) for s, comps in self.color_slots for c, cols in comps]
        roll = self.r.random()
        if pairs and roll < 0.75:
            slot, comp, cols = self.r.choice(pairs)
            color = self.r.choice(cols) if cols and self.chance(0.85) else self.name("col_")
            if self.chance(0.1):
                color = color.swapcase()
        elif roll < 0.85 and self.comp_slots and self.comp_slots[0][1]:
            slot, comp, color = self.comp_slots[0][0], self.comp_slots[0][1][0], self.name("col_")
        else:
            slot, comp, color = self.name(), self.name(), self.name("col_")
        s = self.el("Slot", slot, p_absent=0.02) + self.el("Component", comp, p_absent=0.02)
        s += self.el("Color_Slot", color, p_absent=0.03)
        roll = self.r.random()
        if roll < 0.4:
            inner = self.el("Color_Pool", "pool_" + self.word())
        elif roll < 0.75:
            inner = self.el("Color_Set", "set_" + self.word())
        elif roll < 0.9:
            inner = self.el("Color_Set", "set_" + self.word()) + self.el("Color_Pool", "pool_" + self.word())
        else:
            inner = ""
        if self.chance(0.95):
            s += self.wrap("Color", inner)
        return self.wrap("Color_Choice", s)

    def color_group(self):
        chances = ""
        for _ in range(self.r.randint(0, 3)):
            c = self.el("Weight", self.r.choice(["1", "30", "300", "0", "abc"]), p_absent=0.1)
            if self.chance(0.9):
                c += self.wrap("Color_Choices", "".join(self.color_choice() for _ in range(
                    self.edge if self.big("choices") else self.r.randint(0, 3))))
            chances += self.wrap("Color_Chance", c)
        return self.wrap("Color_Group", self.wrap("Color_Chances", chances) if self.chance(0.9) else "")

    def variant(self):
        s = self.el("Name", self.name("v_"), p_absent=0.03)
        s += self.el("Weight", self.r.choice(["1", "2", "10", "0", "300", "0.5", "33.3", "abc", "7", "1e-3", "-2",
                                              "0.1", "1e30", "inf" if self.chance(0.2) else "3",
                                              str(self.r.randint(1, 100))]), p_absent=0.1)
        s += self.el("ParkingWeight", self.float_text(), p_absent=0.3)
        s += self.el("Type", self.r.choice(["rich", "POOR", "Pimped", "riced", "normal", "fancy", "Rich "]),
                     p_absent=0.3, p_empty=0.05)
        s += self.el("Bitmap", "ui_" + self.word() + ".tga", p_absent=0.4)
        for flag in ("Siren", "Fully_Customizable", "Has_Peg"):
            s += self.el(flag, self.r.choice(["1", "0", "yes", " 1", "01"]), p_absent=0.5)
        s += self.el("Display_Name", self.word().capitalize(), p_absent=0.4)
        s += self.el("File_Id", self.r.choice(["0", "12", "65535", "65536", "70000", "-1", "abc", "0x10", "+5", "-70000",
                                               "+", " 42", "4294967295", "65534x",
                                               str(self.r.randint(0, 70000))]), p_absent=0.3)
        if self.chance(0.8):
            s += self.wrap("Components", "".join(self.component_group() for _ in range(
                self.edge if self.big("cgroups") else self.r.randint(0, 3))))
        if self.chance(0.8):
            s += self.wrap("Colors", "".join(self.color_group() for _ in range(
                self.edge if self.big("colgroups") else self.r.randint(0, 2))))
        if self.chance(0.6):
            s += self.wrap("Wheels", "".join(self.wrap("Wheel_Group", "".join(
                self.el(n, self.r.choice([str(self.r.randint(0, 30)), "300", "-1", "abc"]), p_absent=0.1)
                for n in ("Front_Width", "Front_Size", "Rear_Width", "Rear_Size", "Weight")))
                for _ in range(self.edge if self.big("wheels") else self.r.randint(0, 3))))
        return self.wrap("Variant", s)

    def variants(self):
        body = ""
        if self.chance(0.92):
            body = self.wrap("Variants", "".join(self.variant() for _ in range(self.r.choice([0, 1, 1, 2, 3, 4]))))
        roll = self.r.random()
        if roll < 0.01:
            return "<root><Table></Table></root>"
        if roll < 0.02:
            return "<root><Vehicle>%s</Vehicle></root>" % body
        return "<root>\n <Table>\n  %s\n </Table>\n</root>\n" % self.wrap("Vehicle", body)


def damage(r, text):
    """The text with one fault a hand edit might leave: None stands for a missing file."""
    roll = r.random()
    if roll < 0.08:
        return None
    if roll < 0.14:
        return ""
    if roll < 0.2:
        return "  \n\t "
    cut = r.randint(0, len(text))
    faults = [
        lambda: text[:cut],
        lambda: text[:cut] + "<!-- never closed\n" + text[cut:],
        lambda: text[:cut] + "<? never closed" + text[cut:],
        lambda: "stray text\n" + text,
        lambda: text + "\ntrailing text",
        lambda: text.replace("</Table>", "</Tabel>", 1),
        lambda: text.replace("<Table>", "<Table x='1'\n y='2'>", 1),
        lambda: text.replace("<Table>", "<Table a/b>", 1),
        lambda: text.replace("</Table>", "</Table junk>", 1),
        lambda: text.replace("</Table>", "</ Table >", 1),
        lambda: "</root>" + text,
        lambda: "<a>" * 70 + text,
        lambda: "<first/>\n" + text,
        lambda: text.replace("<Table>", "<Table\n>", 1),
        lambda: text[:cut] + "\0" + text[cut:],
    ]
    return r.choice(faults)()


def generate(seed):
    """Answers (customization table text, variant table text) for the seed; either may be None
    (no such file) or damaged for a few seeds."""
    g = Gen(seed)
    cust = g.customization()
    variants = g.variants()
    if g.chance(0.05):
        cust = cust.replace("\n", "\r\n")
    if g.chance(0.04):
        cust = damage(g.r, cust)
    elif g.chance(0.04):
        variants = damage(g.r, variants)
    return cust, variants


VEHICLES = ["coupe", "cars/sedan.xtbl", "my.car", "trucks\\hauler", "vehicles/trucks\\rig.xtbl", "Van", "cars/",
            ".hidden", "a.b.c"]


def vehicle_name(seed):
    return VEHICLES[seed % len(VEHICLES)]


# -- typical vehicles of a given size ---------------------------------------------------------------


class Typical:
    """Tables a vehicle artist would make: many slots of a handful of components, a few color slots
    with colors and palettes, variants that pick components and colors that exist."""

    def __init__(self, seed):
        self.r = random.Random(seed)
        self.out = []
        self.depth = 0
        self.components = []  # (slot name, component name)
        self.colors = []      # (slot name, component name, color name)

    def open(self, tag):
        self.out.append("\t" * self.depth + "<%s>\n" % tag)
        self.depth += 1

    def close(self, tag):
        self.depth -= 1
        self.out.append("\t" * self.depth + "</%s>\n" % tag)

    def el(self, tag, value):
        self.out.append("\t" * self.depth + "<%s>%s</%s>\n" % (tag, value, tag))

    def word(self):
        return self.r.choice(WORDS[:29])

    def size(self):
        return sum(len(t) for t in self.out)

    def text(self):
        return "".join(self.out)

    def component(self, slot, index):
        name = "%s_%s_%d" % (slot, self.word(), index)
        self.components.append((slot, name))
        self.open("Component")
        self.el("Name", name)
        self.el("DisplayName", "%s %s %d" % (self.word().capitalize(), self.word(), index))
        self.el("Price", str(self.r.randint(0, 40) * 250))
        self.el("Buyable", self.r.choice(["yes", "yes", "no"]))
        self.open("Properties")
        self.open("Variant_component")
        self.el("VID_list", ", ".join(str(self.r.randint(1, 12)) for _ in range(self.r.randint(1, 4))))
        self.el("Material_list", ", ".join("%s_%s" % (self.word(), self.word()) for _ in range(self.r.randint(1, 3))))
        self.close("Variant_component")
        self.close("Properties")
        self.close("Component")

    def color_slot(self, index):
        slot = "paint_%d" % index
        self.open("Slot")
        self.el("Name", slot)
        self.el("Camera_Info", "cam_paint")
        self.open("Components")
        for c in range(2):
            cname = "%s_coat_%d" % (slot, c)
            self.open("Component")
            self.el("Name", cname)
            self.el("DisplayName", "Coat %d" % c)
            self.el("Price", str(self.r.randint(1, 20) * 100))
            self.el("Buyable", "yes")
            self.open("Color_slots")
            for k in range(8):
                color = "%s_%s_%d" % (cname, self.word(), k)
                self.colors.append((slot, cname, color))
                self.open("Color_slot")
                self.el("Name", color)
                self.el("DisplayName", color.capitalize())
                self.el("Material_list", "%s_paint, %s_trim" % (self.word(), self.word()))
                self.open("Palettes")
                for m in range(2):
                    self.open("Palette")
                    self.el("Name", "pal_%s_%d" % (self.word(), m))
                    self.el("Price", str(self.r.randint(0, 9) * 50))
                    self.close("Palette")
                self.close("Palettes")
                self.close("Color_slot")
            self.close("Color_slots")
            self.close("Component")
        self.close("Components")
        self.close("Slot")

    def customization(self, target, slots):
        self.out = ['<?xml version="1.0" encoding="utf-8"?>\n']
        self.depth = 0
        for tag in ("root", "Table", "Custom_vehicle_properties"):
            self.open(tag)
        self.open("Color_Slots")
        for k in range(2):
            self.color_slot(k)
        self.close("Color_Slots")
        self.open("Component_Slots")
        # Slots are spread evenly over the size, with as many components each as it takes.
        per_slot = max(1, (target - self.size()) // slots)
        for s in range(slots):
            slot = "slot_%d_%s" % (s, self.word())
            self.open("Slot")
            self.el("Name", slot)
            self.el("Camera_Info", self.r.choice(["cam_side", "cam_front", "(none selected)"]))
            self.open("Components")
            start = self.size()
            index = 0
            while index < 255 and (index == 0 or self.size() - start < per_slot):
                self.component(slot, index)
                index += 1
            self.close("Components")
            self.close("Slot")
            if self.size() >= target:
                break
        self.close("Component_Slots")
        for tag in ("Custom_vehicle_properties", "Table", "root"):
            self.close(tag)
        return self.text()

    def variant(self, index):
        self.open("Variant")
        self.el("Name", "variant_%d_%s" % (index, self.word()))
        self.el("Weight", str(self.r.randint(1, 10)))
        self.el("ParkingWeight", str(self.r.randint(0, 20)))
        self.el("Type", self.r.choice(["rich", "poor", "normal", "pimped"]))
        self.el("Display_Name", "%s %d" % (self.word().capitalize(), index))
        self.el("File_Id", str(self.r.randint(0, 60000)))
        self.open("Components")
        for _ in range(2):
            self.open("Component_Group")
            self.open("Component_Chances")
            for _ in range(self.r.randint(1, 3)):
                self.open("Component_Chance")
                self.el("Weight", str(self.r.randint(1, 100)))
                self.open("Components")
                for _ in range(self.r.randint(1, 3)):
                    slot, name = self.r.choice(self.components)
                    self.open("Component_Element")
                    self.el("Slot", slot)
                    self.el("Component", name)
                    self.close("Component_Element")
                self.close("Components")
                self.close("Component_Chance")
            self.close("Component_Chances")
            self.close("Component_Group")
        self.close("Components")
        self.open("Colors")
        self.open("Color_Group")
        self.open("Color_Chances")
        self.open("Color_Chance")
        self.el("Weight", "100")
        self.open("Color_Choices")
        for _ in range(2):
            slot, cname, color = self.r.choice(self.colors)
            self.open("Color_Choice")
            self.el("Slot", slot)
            self.el("Component", cname)
            self.el("Color_Slot", color)
            self.open("Color")
            self.el("Color_Pool", "pool_%s" % self.word())
            self.close("Color")
            self.close("Color_Choice")
        self.close("Color_Choices")
        self.close("Color_Chance")
        self.close("Color_Chances")
        self.close("Color_Group")
        self.close("Colors")
        self.open("Wheels")
        self.open("Wheel_Group")
        for tag in ("Front_Width", "Front_Size", "Rear_Width", "Rear_Size", "Weight"):
            self.el(tag, str(self.r.randint(5, 25)))
        self.close("Wheel_Group")
        self.close("Wheels")
        self.close("Variant")

    def variants(self, target):
        self.out = ['<?xml version="1.0" encoding="utf-8"?>\n']
        self.depth = 0
        for tag in ("root", "Table", "Vehicle", "Variants"):
            self.open(tag)
        index = 0
        while self.size() < target:
            self.variant(index)
            index += 1
        for tag in ("Variants", "Vehicle", "Table", "root"):
            self.close(tag)
        return self.text()


def typical(seed, target):
    """A typical vehicle's (customization table, variant table), each about `target` bytes."""
    g = Typical(seed)
    cust = g.customization(target, max(8, min(256, target // 4000)))
    return cust, g.variants(target)


def image_bytes(cust, variants):
    """The size of the pair's target, or None when its crunch fails (the image is full)."""
    import crunch_model
    code, _, _, target = crunch_model.run(b"v", b"c.xtbl", cust.encode(), b"v.xtbl", variants.encode())
    return len(target) if code == 0 else None


def largest_typical(seed):
    """The largest typical pair whose crunch succeeds, to within 2 percent. The image grows with the
    tables' size, so one crunch of a small pair gives the estimate, which is then stepped down
    until the crunch succeeds."""
    probe = 400000
    target = int(probe * (1 << 20) / image_bytes(*typical(seed, probe)))
    while image_bytes(*typical(seed, target)) is None:
        target -= target // 50
    return typical(seed, target)


def main(argv):
    if len(argv) == 5 and argv[1] == "--bytes":
        seed, folder = int(argv[3]), argv[4]
        cust, variants = largest_typical(seed) if argv[2] == "limit" else typical(seed, int(argv[2]))
    elif len(argv) == 3:
        seed, folder = int(argv[1]), argv[2]
        cust, variants = generate(seed)
    else:
        print(__doc__)
        return 2
    os.makedirs(folder, exist_ok=True)
    for name, text in (("cust.xtbl", cust), ("variants.xtbl", variants)):
        if text is not None:
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
