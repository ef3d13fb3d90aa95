// Generated documents for the XML tests: what this parser and an independent one read alike.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

// Writes documents within what both parsers read alike: names of letters, digits, '_', '.', '-';
// white space of blank, tab, carriage return and line feed; attributes with quoted values;
// comments and processing instructions anywhere between tags; no entities decoded by either.
class document_generator
{
public:
    // Attribute values are read differently by the two parsers once damage puts a '>' into
    // them (the other parser reads quotes, this one skips attributes unread), so damaged
    // documents are made without attributes.
    document_generator(uint32_t seed, bool with_attributes) : random_(seed), with_attributes_(with_attributes)
    {
    }

    std::string document()
    {
        out_.clear();
        if (chance(3))
        {
            out_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
        }
        filler();
        element(0);
        filler();
        return out_;
    }

private:
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
    bool chance(uint32_t one_in) { return below(one_in) == 0; }

    void pick(const char* choices) { out_ += choices[below(static_cast<uint32_t>(std::strlen(choices)))]; }

    std::string name()
    {
        static const char first[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
        static const char rest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-";
        // Lengths around the word sizes the parser compares names in.
        uint32_t length = chance(4) ? below(40) : below(12);
        std::string n(1, first[below(sizeof(first) - 1)]);
        for (uint32_t i = 0; i < length; ++i)
        {
            n += rest[below(sizeof(rest) - 1)];
        }
        return n;
    }

    void white(uint32_t most)
    {
        for (uint32_t i = 0, n = below(most + 1); i < n; ++i)
        {
            pick(" \t\r\n");
        }
    }

    void text()
    {
        static const char* const words[] = {"x",
                                            "1.5",
                                            "yes",
                                            "Sport Body Kit",
                                            "a&amp;b",
                                            "&lt;",
                                            "0x1F",
                                            "\xC3\xA9t\xC3\xA9",
                                            "\xE2\x82\xAC",
                                            "a>b",
                                            "q=\"1\"",
                                            "/",
                                            "!",
                                            "?",
                                            "-",
                                            "--",
                                            "]]",
                                            "body_paint, body_trim"};
        white(3);
        for (uint32_t i = 0, n = 1 + below(4); i < n; ++i)
        {
            out_ += words[below(sizeof(words) / sizeof(words[0]))];
            if (i + 1 < n)
            {
                white(2);
                out_ += ' ';
            }
        }
        white(3);
    }

    void comment_or_instruction()
    {
        if (chance(2))
        {
            out_ += "<!--";
            white(2);
            out_ += chance(2) ? "note <b>x</b> - -" : "";
            white(2);
            out_ += "-->";
        }
        else
        {
            out_ += "<?target ";
            out_ += chance(2) ? "a='1'" : "data";
            out_ += "?>";
        }
    }

    void filler()
    {
        white(4);
        if (chance(3))
        {
            comment_or_instruction();
            white(4);
        }
    }

    void attributes()
    {
        uint32_t n = with_attributes_ ? below(3) : 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            // A line feed is allowed only before the first attribute.
            out_ += i == 0 && chance(3) ? "\n " : " ";
            out_ += name();
            out_ += chance(2) ? "=\"v 1.0\"" : "='v_2'";
        }
        // Behind an attribute only blanks may follow: its text ends at a control byte.
        if (chance(3))
        {
            out_ += n > 0 || chance(2) ? " " : "\t";
        }
    }

    void element(int depth)
    {
        std::string n = name();
        out_ += '<';
        out_ += n;
        attributes();
        if (chance(5))
        {
            out_ += "/>";
            return;
        }
        out_ += '>';
        uint32_t items = depth == 0 ? 2 + below(8) : below(depth < 6 ? 6 : 3);
        for (uint32_t i = 0; i < items; ++i)
        {
            uint32_t kind = below(10);
            if (kind < 4)
            {
                text();
            }
            else if (kind < 8 && depth < 12)
            {
                white(3);
                element(depth + 1);
                white(3);
            }
            else
            {
                comment_or_instruction();
            }
        }
        out_ += "</";
        out_ += n;
        if (chance(4))
        {
            white(2);
        }
        out_ += '>';
    }

    std::mt19937 random_;
    bool with_attributes_;
    std::string out_;
};
