/*
 * Checks a pair of tables in memory and turns the byte offsets of what it finds into positions.
 * check_tables holds the parser's lock and runs check_one on the customization table first, which
 * fills the model, then on the variant table, which looks its references up there. Each run parses
 * a private copy that is gone when check_one returns, so findings carry offsets, which are
 * resolved against the caller's text.
 */
#include "table_check.h"

#include "finding_places.h"
#include "memory/mempool.h"
#include "parse/xml_load_file.h"
#include "table_checker.h"
#include "table_values.h"
#include "util/fastxml.h"

#include <memory>

namespace
{

// One table parsed into memory of its own: a writable copy of the text and a node pool sized
// for the worst case (every node starts at a distinct byte of the text, and the joined texts
// with their terminators and alignment take less than eight bytes a byte). Pages the parse
// never touches are never mapped.
class parsed_table
{
public:
    explicit parsed_table(const table_source& source)
        : length_(source.text.size()), text_(new char[length_ + 1]),
          pool_size_(sizeof(xml_element) * (length_ + 1) + 8 * length_ + 4096),
          pool_memory_(new uint8_t[pool_size_]), pool_(pool_memory_.get(), pool_size_, "table_check", 4)
    {
        // Parsing writes terminators into the text, so it works on a copy; every byte keeps its
        // offset, which lets offsets found here be looked up in the source.
        std::copy(source.text.begin(), source.text.end(), text_.get());
        text_[length_] = '\0';
        root_ = xml_parse(text_.get(), length_, &pool_, source.path.c_str());
    }

    const xml_element* root() const { return root_; }
    check_request request(bool symbols) const { return {text_.get(), length_, symbols}; }

private:
    // The order of these members matters: they are initialized as declared, so length_ must
    // precede text_ and pool_size_, and pool_size_ and pool_memory_ must precede pool_.
    size_t length_;
    std::unique_ptr<char[]> text_;
    // A text of 1000 bytes gets 1001 nodes, 8000 bytes for joined texts and 4096 bytes more.
    size_t pool_size_;
    std::unique_ptr<uint8_t[]> pool_memory_;
    mempool pool_;
    xml_element* root_ = nullptr;
};

std::vector<diagnostic> placed(const table_findings& findings, table_kind kind, const table_place places[2])
{
    std::vector<diagnostic> out;
    for (const pending_finding& f : findings.findings)
    {
        out.push_back(place_finding(f, kind, places));
    }
    return out;
}

// Out is built by position, so its fields must stand in the order kind, name, parent, begin, end;
// references have further fields and are placed in check_tables.
template <typename Pending, typename Out>
void place_spans(const std::vector<Pending>& pending, const text_lines& lines, std::vector<Out>* out)
{
    for (const Pending& p : pending)
    {
        out->push_back({p.kind, p.name, p.parent, lines.at(p.at.begin), lines.at(p.at.end)});
    }
}

// A path with empty text is not absent: it still goes to the parser.
bool absent(const table_source& source)
{
    return source.path.empty() && source.text.empty();
}

// Parses and checks one table; the customization table fills the model.
table_findings check_one(const table_source& source, table_kind kind, customization_model* model)
{
    table_findings findings;
    // Freed on return, nodes and text alike: what goes into the model or the findings must be a
    // copy or an offset.
    parsed_table table(source);
    if (table.root() == nullptr)
    {
        findings.findings.push_back(syntax_finding(Xml_error_text));
        return findings;
    }
    if (kind == table_kind::customization)
    {
        check_customization_tree(table.root(), table.request(true), model, &findings);
    }
    else
    {
        check_variant_tree(table.root(), table.request(true), *model, &findings);
    }
    return findings;
}

} // namespace

table_check_result check_tables(const table_source& customization, const table_source& variants)
{
    cs_scope lock(Xml_lock); // the parser's state is process-wide
    table_check_result result;
    customization_model model;
    text_lines customization_lines(customization.text), variant_lines(variants.text);
    // Both places go to each placed call, since a variant finding may carry a note that points
    // into the customization table.
    const table_place places[2] = {{customization.path, &customization_lines},
                                   {variants.path, &variant_lines}};
    table_findings c, v;
    if (!absent(customization))
    {
        c = check_one(customization, table_kind::customization, &model);
        result.customization = placed(c, table_kind::customization, places);
        place_spans(c.symbols, customization_lines, &result.customization_symbols);
        for (const pending_reference& r : c.references)
        {
            result.references.push_back({r.kind, r.name, r.parent, customization_lines.at(r.at.begin),
                                         customization_lines.at(r.at.end), r.resolved,
                                         table_kind::customization});
        }
    }
    if (!absent(variants))
    {
        v = check_one(variants, table_kind::variants, &model);
        result.variants = placed(v, table_kind::variants, places);
        place_spans(v.symbols, variant_lines, &result.variant_symbols);
        for (const pending_reference& r : v.references)
        {
            result.references.push_back({r.kind, r.name, r.parent, variant_lines.at(r.at.begin),
                                         variant_lines.at(r.at.end), r.resolved, table_kind::variants});
        }
    }
    return result;
}

std::string describe_stored_value(const table_element& element, std::string_view written)
{
    return describe_reading(read_stored_value(element, written));
}
