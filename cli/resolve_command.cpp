// lumaclip-cli [options] [LINK...]: the links in order, from the arguments and standard input (or
// every link of that input, with --extract-links), resolved up to --jobs at a time, each result
// written in input order as soon as it and every result before it are known, each failed input
// written to --failed, and a summary at the end of a batch on a terminal.
#include <atomic>
#include <cstdio>
#include <deque>
#include <string>

#include "cli/batch_summary.h"
#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/input_lines.h"
#include "cli/link_resolution.h"
#include "cli/ordered_batch.h"
#include "cli/output_text.h"
#include "cli/pasted_links.h"
#include "cli/progress_line.h"
#include "cli/standard_streams.h"

namespace lumaclip::cli {
namespace {

// The links of the arguments in order, with standard input read where "-" stands. The total is
// known from the start unless standard input is read. `countsTotal` false leaves the total to the
// caller, who makes other items of the lines.
class LinkSource {
 public:
  LinkSource(const std::vector<std::string>& operands, ProgressLine& progress, bool countsTotal)
      : operands_(operands), progress_(progress), reader_(stdin), countsTotal_(countsTotal) {
    for (const std::string& operand : operands_) readsInput_ = readsInput_ || operand == "-";
    if (!readsInput_ && countsTotal_) progress_.SetTotal(operands_.size(), true);
  }

  std::optional<InputLine> Next() {
    while (operand_ < operands_.size()) {
      if (operands_[operand_] != "-") return Taken(InputLine{operands_[operand_++], false});
      if (std::optional<InputLine> line = reader_.Next()) return Taken(std::move(*line));
      ++operand_;
    }
    if (readsInput_ && countsTotal_) progress_.SetTotal(taken_, true);
    return std::nullopt;
  }

  bool Failed() const { return reader_.Failed(); }
  std::string Error() const { return reader_.Error(); }

 private:
  InputLine Taken(InputLine line) {
    ++taken_;
    if (readsInput_ && countsTotal_) progress_.SetTotal(taken_, false);
    return line;
  }

  const std::vector<std::string>& operands_;
  ProgressLine& progress_;
  LineReader reader_;
  bool countsTotal_;
  bool readsInput_ = false;
  std::size_t operand_ = 0;
  std::size_t taken_ = 0;
};

// One item of the batch: an input line, or with --extract-links one link of a line.
struct LinkItem {
  InputLine line;
  std::optional<std::string> link;
};

// The items of the lines: a line each, or every new link of each line.
class LinkItems {
 public:
  LinkItems(LinkSource& lines, ProgressLine& progress, bool extractLinks)
      : lines_(lines), progress_(progress), extractLinks_(extractLinks) {}

  std::optional<LinkItem> Next() {
    if (!extractLinks_) {
      std::optional<InputLine> line = lines_.Next();
      if (!line) return std::nullopt;
      return LinkItem{std::move(*line), std::nullopt};
    }
    while (pending_.empty()) {
      std::optional<InputLine> line = lines_.Next();
      if (!line) {
        progress_.SetTotal(taken_, true);
        return std::nullopt;
      }
      ++linesRead_;
      if (line->tooLong) {
        pending_.push_back({std::move(*line), std::nullopt});
        break;
      }
      for (std::string& link : pasted_.NewLinks(line->text)) {
        pending_.push_back({*line, std::move(link)});
      }
    }
    LinkItem item = std::move(pending_.front());
    pending_.pop_front();
    progress_.SetTotal(++taken_, false);
    return item;
  }

  // --extract-links read lines but found no link in any of them.
  bool FoundNoLink() const { return extractLinks_ && linesRead_ > 0 && taken_ == 0; }

 private:
  LinkSource& lines_;
  ProgressLine& progress_;
  bool extractLinks_;
  PastedLinks pasted_;
  std::deque<LinkItem> pending_;
  std::size_t linesRead_ = 0;
  std::size_t taken_ = 0;
};

// A link's result, and what --failed writes for it when it failed: the input line as it came in,
// or with --extract-links the link; nothing for a line too long to be kept whole.
struct LinkOutcome {
  LinkResult result;
  std::optional<std::string> rerun;
};

LinkResult TooLong(const InputLine& line) {
  LinkResult result;
  result.input = line.text.substr(0, 64);
  result.status = LinkStatus::kNoLink;
  result.detail = "the input line is longer than 1 MiB";
  return result;
}

}  // namespace

int WriteFailed(const OutputFile& output, const std::string& error) {
  if (!output.ReaderGone()) Complain(error);
  return kExitFile;
}

void Complain(const std::string& message) {
  WriteStandard(stderr, std::string(kProgramName) + ": " + message + "\n");
  std::fflush(stderr);
}

int RunResolve(const ResolveOptions& options, const Terminal& terminal) {
  LinkPace pace(options.ratePerThousandSeconds);
  ResolveSettings settings;
  settings.extractLink = options.extractLink;
  settings.check = options.check || options.printCommand.has_value();
  settings.absolute = options.absolute;
  settings.verbose = options.verbose;
  settings.maxPageSize = options.maxPageSize;
  settings.timeoutMs = options.timeoutMs;
  settings.retries = options.retries;
  settings.pace = &pace;
  settings.printCommand = options.printCommand;
  if (options.pageFile) {
    std::string error;
    const std::optional<Bytes> body = ReadWholeFile(*options.pageFile, error);
    if (!body) {
      Complain(error);
      return kExitFile;
    }
    const std::string name = *options.pageFile == "-" ? "standard input" : *options.pageFile;
    const LinkResult result = ResolveSavedPage(name, *body, settings);
    WriteStandard(stderr, result.notes + FailureMessage(result));
    const std::string line = options.json ? JsonLine(result, false) : PlainLine(result);
    OutputFile output;
    output.Open("-", error);
    output.Write(line);
    if (!output.Close(error)) return WriteFailed(output, error);
    return result.status == LinkStatus::kOk ? kExitOk : kExitFailed;
  }

  std::vector<std::string> operands = options.links;
  if (operands.empty()) operands.push_back("-");
  const bool batch = operands.size() > 1 || operands.front() == "-" || options.extractLinks;
  ProgressLine progress(stderr, batch && terminal.standardError);
  LinkSource source(operands, progress, !options.extractLinks);
  LinkItems items(source, progress, options.extractLinks);
  std::atomic<bool> anyFailed{false};
  std::string error;
  OutputFile output;
  output.Open("-", error);
  OutputFile failed;
  if (options.failedFile && !failed.Open(*options.failedFile, error)) {
    Complain(error);
    return kExitFile;
  }
  BatchSummary summary;

  OrderedBatch<LinkItem, LinkOutcome> run;
  run.next = [&] { return items.Next(); };
  run.work = [&](LinkItem& item) {
    if (item.line.tooLong) return LinkOutcome{TooLong(item.line), std::nullopt};
    if (!item.link) return LinkOutcome{ResolveLink(item.line.text, settings), item.line.text};
    LinkResult result = ResolveLink(*item.link, settings);
    result.input = std::move(item.line.text);
    return LinkOutcome{std::move(result), item.link};
  };
  run.finished = [&](const LinkOutcome& outcome) {
    progress.Finished(outcome.result.status != LinkStatus::kOk);
  };
  run.emit = [&](LinkOutcome& outcome) {
    const LinkResult& result = outcome.result;
    summary.Count(result.status);
    if (result.status != LinkStatus::kOk) {
      anyFailed = true;
      if (options.failedFile && outcome.rerun) failed.Write(*outcome.rerun + "\n");
    }
    const std::string messages = result.notes + FailureMessage(result);
    if (!messages.empty()) progress.Write(messages);
    const std::string line = options.json
                                 ? JsonLine(result, options.extractLink || options.extractLinks)
                                 : PlainLine(result);
    return output.Write(line) && output.Flush();
  };
  const bool completed = RunOrderedBatch(options.jobs, run);
  progress.Close();
  if (batch && terminal.standardError) WriteStandard(stderr, summary.Text());
  if (options.failedFile && !failed.Close(error)) {
    Complain(error);
    return kExitFile;
  }
  if (!output.Close(error) || !completed) return WriteFailed(output, error);
  if (source.Failed()) {
    Complain("standard input: " + source.Error());
    return kExitFile;
  }
  if (items.FoundNoLink()) {
    Complain("no http:// or https:// link in the input");
    return kExitFailed;
  }
  return anyFailed ? kExitFailed : kExitOk;
}

}  // namespace lumaclip::cli
