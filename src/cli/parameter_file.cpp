/*
 * Turns CSV text into a ParameterFile and gives its rows back on demand. ParseParameterFile walks
 * the whole text once, checks the header and every cell, and keeps the text itself with the column
 * keys, each column's longest cell and a mark at every kRowsPerMark-th row, rather than converted
 * values. Reader::Next and RowAt later parse the kept text again from a stored offset and convert
 * one row at a time. All of them split records with CsvReader, so a row has the same cells in each
 * pass.
 */
#include "cli/parameter_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace gratings {

namespace {

// Reads the CSV text record by record.
class CsvReader {
 public:
  // Reads `text` from byte `offset`, which is on line `line`.
  CsvReader(std::string_view text, std::string_view source, std::size_t offset = 0,
            std::size_t line = 1)
      : text_(text), source_(source), pos_(offset), line_(line) {}

  // Where the next record (or the blank lines before it) starts, and its line.
  std::size_t Offset() const { return pos_; }
  std::size_t Line() const { return line_; }

  // The next record that is not a blank line; false at the end of the text. `line` is the
  // line the record starts on.
  bool Next(std::vector<std::string>& cells, std::size_t& line) {
    // A carriage return without a line feed is not a line break here; it becomes cell text.
    while (pos_ < text_.size() && (text_[pos_] == '\n' || text_.substr(pos_, 2) == "\r\n")) {
      pos_ += text_[pos_] == '\n' ? 1 : 2;
      ++line_;
    }
    if (pos_ >= text_.size()) return false;
    line = line_;
    cells.clear();
    cells.emplace_back();
    for (;;) {
      // A quote opens a quoted cell only as its first byte, so a space before it leads to the
      // error below. ReadQuoted stops at the comma, line break or end of text after the closing
      // quote: "a,b",2 gives the cells a,b and 2.
      if (pos_ < text_.size() && text_[pos_] == '"' && cells.back().empty()) {
        ReadQuoted(cells.back(), line);
      }
      // The last record needs no line break; text ending in a comma still yields a final empty
      // cell.
      if (pos_ >= text_.size()) return true;
      const char c = text_[pos_];
      if (c == ',') {
        cells.emplace_back();
        ++pos_;
      } else if (c == '\n' || text_.substr(pos_, 2) == "\r\n") {
        pos_ += c == '\n' ? 1 : 2;
        ++line_;
        return true;
      } else if (c == '"' ) {
        throw Error(line, "a double quote inside an unquoted cell");
      } else {
        cells.back() += c;
        ++pos_;
      }
    }
  }

  UsageError Error(std::size_t line, const std::string& what) const {
    return UsageError(std::string(source_) + ", line " + std::to_string(line) + ": " + what);
  }

 private:
  void ReadQuoted(std::string& cell, std::size_t line) {
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) throw Error(line, "a quoted cell is not closed");
      const char c = text_[pos_++];
      if (c == '"') {
        if (pos_ < text_.size() && text_[pos_] == '"') {
          cell += '"';
          ++pos_;
          continue;
        }
        if (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\n' &&
            text_.substr(pos_, 2) != "\r\n") {
          // Reports line_ rather than line, since the cell may have run over several lines before
          // it closed.
          throw Error(line_, "text after the closing quote of a cell");
        }
        return;
      }
      // A line break inside quotes stays in the cell but still counts, so later records report
      // their true line.
      if (c == '\n') ++line_;
      cell += c;
    }
  }

  std::string_view text_;
  std::string_view source_;
  std::size_t pos_;
  std::size_t line_;
};

std::string KeyList() {
  std::string list;
  for (const Parameter& k : kParameters) list += (list.empty() ? "" : ", ") + std::string(k.key);
  return list;
}

}  // namespace

bool ParameterFile::HasColumn(std::size_t key) const {
  return std::find(columns.begin(), columns.end(), key) != columns.end();
}

bool ParameterFile::Reader::Next(Row& row) {
  // Between calls the position lives in offset_ and line_; the CsvReader lasts for one record.
  CsvReader reader(file_->text_, "", offset_, line_);
  if (!reader.Next(texts_, row.line)) return false;
  offset_ = reader.Offset();
  line_ = reader.Line();
  row.cells.resize(texts_.size());
  for (std::size_t c = 0; c < texts_.size(); ++c) {
    row.cells[c] = ConvertElement(kParameters[file_->columns[c]].kind, texts_[c]);
  }
  return true;
}

ParameterFile::Row ParameterFile::RowAt(std::size_t index) const {
  // Row 2 * kRowsPerMark + 3 starts from marks_[2] and skips 3 records without converting them.
  // The index must be below row_count_.
  const Mark& mark = marks_[index / kRowsPerMark];
  CsvReader csv(text_, "", mark.offset, mark.line);
  std::vector<std::string> texts;
  std::size_t line = 0;
  for (std::size_t skip = index % kRowsPerMark; skip > 0; --skip) csv.Next(texts, line);
  Reader reader(*this, csv.Offset(), csv.Line());
  Row row;
  reader.Next(row);
  return row;
}

ParameterFile ParseParameterFile(std::string text, std::string_view source) {
  ParameterFile file;
  file.text_ = std::move(text);
  const std::size_t start = std::string_view(file.text_).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // The reader holds only a view, so the text is moved into the file first. Skipping a byte order
  // mark by offset keeps the marks relative to the whole text, as RowAt needs.
  CsvReader reader(file.text_, source, start);
  std::vector<std::string> cells;
  std::size_t line = 0;
  if (!reader.Next(cells, line)) {
    throw UsageError(std::string(source) + ": no header row naming the columns");
  }
  for (const std::string& name : cells) {
    const std::optional<std::size_t> key = ParameterIndex(name);
    if (!key) throw reader.Error(line, "unknown column '" + name + "' (" + KeyList() + ")");
    if (file.HasColumn(*key)) throw reader.Error(line, "the column '" + name + "' appears twice");
    file.columns.push_back(*key);
  }
  file.longest_.assign(file.columns.size(), 0);
  for (;;) {
    // Taken before Next, which moves past the record. It may point at blank lines ahead of the
    // row, which are skipped again on reading.
    const ParameterFile::Mark here{reader.Offset(), reader.Line()};
    if (!reader.Next(cells, line)) break;
    if (file.row_count_ % ParameterFile::kRowsPerMark == 0) file.marks_.push_back(here);
    if (cells.size() != file.columns.size()) {
      throw reader.Error(line, "expected " + std::to_string(file.columns.size()) +
                                   " cells as in the header, found " +
                                   std::to_string(cells.size()));
    }
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const ParameterKind kind = kParameters[file.columns[c]].kind;
      // The converted value is dropped: this pass only checks that the cell converts, and the
      // catch adds the source and line to the message.
      try {
        ConvertElement(kind, cells[c]);
      } catch (const std::exception& e) {
        throw reader.Error(line, MessageOf(e));
      }
      // Counts bytes after unquoting: "1.5" in quotes counts 3, not 5.
      file.longest_[c] = std::max(file.longest_[c], cells[c].size());
    }
    ++file.row_count_;
  }
  if (file.row_count_ == 0) {
    throw UsageError(std::string(source) + ": no figure rows after the header");
  }
  file.marks_.shrink_to_fit();
  return file;
}

}  // namespace gratings
