#include "cli/parameter_file.h"

#include <algorithm>
#include <optional>

namespace gratings {

namespace {

// Reads the CSV text record by record.
class CsvReader {
 public:
  CsvReader(std::string_view text, std::string_view source) : text_(text), source_(source) {
    if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
  }

  // The next record that is not a blank line; false at the end of the text. `line` is the
  // line the record starts on.
  bool Next(std::vector<std::string>& cells, std::size_t& line) {
    while (pos_ < text_.size() && (text_[pos_] == '\n' || text_.substr(pos_, 2) == "\r\n")) {
      pos_ += text_[pos_] == '\n' ? 1 : 2;
      ++line_;
    }
    if (pos_ >= text_.size()) return false;
    line = line_;
    cells.clear();
    cells.emplace_back();
    for (;;) {
      if (pos_ < text_.size() && text_[pos_] == '"' && cells.back().empty()) {
        ReadQuoted(cells.back(), line);
      }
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
          throw Error(line_, "text after the closing quote of a cell");
        }
        return;
      }
      if (c == '\n') ++line_;
      cell += c;
    }
  }

  std::string_view text_;
  std::string_view source_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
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

ParameterFile ParseParameterFile(std::string_view text, std::string_view source) {
  CsvReader reader(text, source);
  ParameterFile file;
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
  while (reader.Next(cells, line)) {
    if (cells.size() != file.columns.size()) {
      throw reader.Error(line, "expected " + std::to_string(file.columns.size()) +
                                   " cells as in the header, found " +
                                   std::to_string(cells.size()));
    }
    ParameterFile::Row row;
    row.line = line;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const ParameterKind kind = kParameters[file.columns[c]].kind;
      try {
        row.cells.push_back(ConvertElement(kind, cells[c]));
      } catch (const std::exception& e) {
        throw reader.Error(line, MessageOf(e));
      }
    }
    file.rows.push_back(std::move(row));
  }
  if (file.rows.empty()) throw UsageError(std::string(source) + ": no figure rows after the header");
  return file;
}

}  // namespace gratings
