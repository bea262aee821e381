/*
 * Wraps one named server request as a dataset that opens asynchronously and is then read row by
 * row. Open sends the name and the stored parameters through the connection and moves to Opening.
 * The reply handler, or a send that fails, then settles the state, and Close, Abandon and the
 * destructor cancel the pending request. Settle is where state and LastError change and
 * OnStateChange fires.
 */
#include "serverdata/serverdataset.h"

#include "serverdata/servererror.h"

namespace farbidder::serverdata {

using namespace Qt::Literals::StringLiterals;

TAstaDataSet::TAstaDataSet(TAstaClientConnection& connection, QString name)
    : connection_(connection), name_(std::move(name))
{
}

TAstaDataSet::~TAstaDataSet()
{
    // Cancelling removes the handler that captures this, so no reply reaches a destroyed dataset;
    // with nothing pending the id is 0 and the erase finds nothing.
    connection_.Cancel(requestId_);
}

void TAstaDataSet::SetParam(const QString& name, const QString& text)
{
    // The name and the value are converted to Latin-1, so characters outside it are not kept.
    TFieldValue value = TFieldValue::FromString(text.toLatin1());
    for (TParam& param : params_) {
        // A name already set in another case is overwritten in place: setting "Buyer" and then
        // "BUYER" leaves one parameter, spelled "Buyer".
        if (QString::fromLatin1(param.Name).compare(name, Qt::CaseInsensitive) == 0) {
            param.Value = std::move(value);
            return;
        }
    }
    params_.append(TParam{name.toLatin1(), std::move(value)});
}

void TAstaDataSet::Open()
{
    // An opening or active dataset ignores Open; it must be closed before it can run the query
    // again.
    if (state_ != State::Inactive)
        return;
    // Cleared here because Settle never clears an error, it only replaces one.
    lastError_.clear();
    QString error;
    const quint32 id = connection_.Request(
        TOpenDataset{name_.toLatin1(), params_},
        [this](const std::optional<TDatasetResult>& result, const QString& failure) {
            requestId_ = 0;
            if (result) {
                result_ = *result;
                row_ = 0;
                Settle(State::Active, {});
            } else {
                Settle(State::Inactive, failure);
            }
        },
        error);
    // With id 0 the handler was never registered, so the failure is settled here and openCount_
    // stays unchanged.
    if (id == 0) {
        Settle(State::Inactive, error);
        return;
    }
    requestId_ = id;
    ++openCount_;
    Settle(State::Opening, {});
}

void TAstaDataSet::Close()
{
    if (state_ == State::Inactive)
        return;
    Abandon({});
}

void TAstaDataSet::Abandon(const QString& reason)
{
    connection_.Cancel(requestId_);
    requestId_ = 0;
    result_ = {};
    row_ = 0;
    Settle(State::Inactive, reason);
}

void TAstaDataSet::Next()
{
    if (!Eof())
        ++row_;
}

const TFieldValue& TAstaDataSet::FieldByName(const QString& name) const
{
    if (!Active()) {
        throw EAstaError(lastError_.isEmpty()
                             ? u"dataset %1 is not open"_s.arg(name_)
                             : u"dataset %1 is not open: %2"_s.arg(name_, lastError_));
    }
    if (Eof())
        throw EAstaError(u"dataset %1 has no current row"_s.arg(name_));
    for (qsizetype i = 0; i < result_.Fields.size(); ++i) {
        // The first field whose name matches in any case wins, and its index i picks the value in
        // the row, which holds one value per field.
        if (QString::fromLatin1(result_.Fields[i].Name).compare(name, Qt::CaseInsensitive) == 0)
            return result_.Rows[row_][i];
    }
    throw EAstaError(u"field '%1' not found in dataset %2"_s.arg(name, name_));
}

void TAstaDataSet::Settle(State state, const QString& error)
{
    state_ = state;
    // An empty error keeps the earlier text, so Close, which passes none, does not wipe the reason
    // of an earlier failure.
    if (!error.isEmpty())
        lastError_ = error;
    if (OnStateChange)
        OnStateChange();
}

} // namespace farbidder::serverdata
