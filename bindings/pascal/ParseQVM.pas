{ _ParseQVM from Delphi and Free Pascal ($mode delphi): the declaration and a
  reader that sizes the array for the file, tells success from failure and
  keeps the frame count unsigned. }
unit ParseQVM;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

const
{$IFDEF MSWINDOWS}
  ParseQVMLibrary = '_ParseQVM.dll';
{$ELSE}
  { Free Pascal links this as -l_ParseQVM, which finds lib_ParseQVM.so: make
    it a link to _ParseQVM.so.1 in a folder given with -Fl. }
  ParseQVMLibrary = '_ParseQVM';
{$ENDIF}

type
  TParseQVMMark = record
    IdFirst, IdSecond: Integer;
    StartFrame: Cardinal; { a frame number: unsigned like the frame count }
  end;

  TParseQVMResult = record
    FrameCount: Cardinal; { unsigned: an Integer turns negative past 2^31 }
    FrameRate: Integer;   { as the file writes it; no unit }
    Marks: array of TParseQVMMark;
  end;

{ int32_t ParseQVM(const char *path, int32_t *out, int32_t out_len), cdecl.
  Path is an 8-bit string in the system code page (on Windows). }
function ParseQVMCall(Path: PAnsiChar; Output: PInteger; OutputLength: Integer): Integer;
  cdecl; external ParseQVMLibrary name 'ParseQVM';

{ True and the results, or False when the library rejects the file. }
function ParseQVMFile(const Path: AnsiString; out Result_: TParseQVMResult): Boolean;

implementation

uses
{$IFDEF UNIX}
  BaseUnix,
{$ENDIF}
  SysUtils;

const
  { Room for this many marks in the first call on a file, and in the one
    call on a stream (12 MiB of array). }
  FirstRoom = 1048576;
  { The most marks an OutputLength of type Integer has room for. }
  MostMarks = (High(Integer) - 2) div 3;

{ The most marks a file of Size bytes can hold: each needs a group header of
  six numbers, each a digit with a blank or sign before it. }
function MaxMarks(Size: Int64): Int64;
begin
  Result := Size div 12 + 1;
  if Result > MostMarks then Result := MostMarks;
end;

{ The size in bytes when Path names a regular file; -1 for anything else (a
  pipe, a FIFO, a device, standard input, no file at all), which may be read
  only once. }
function RegularFileSize(const Path: AnsiString): Int64;
{$IFDEF UNIX}
var
  Info: Stat;
begin
  Result := -1;
  if (FpStat(PAnsiChar(Path), Info) = 0) and FpS_ISREG(Info.st_mode) then
    Result := Info.st_size;
end;
{$ELSE}
var
  Info: TSearchRec;
begin
  Result := -1;
  { A name in the device namespace (\\.\, as \\.\pipe\NAME) may be opened
    by the question itself. }
  if (Length(Path) >= 4) and (Path[1] in ['\', '/']) and (Path[2] in ['\', '/']) and
    (Path[3] = '.') and (Path[4] in ['\', '/']) then
    Exit;
  if FindFirst(string(Path), faAnyFile, Info) = 0 then
  begin
    if (Info.Attr and faDirectory) = 0 then Result := Info.Size;
    FindClose(Info);
  end;
end;
{$ENDIF}

{ One call with room for Marks marks, element 0 (and 1) pre-set to Fill.
  Element 0 is written only on success, so a changed element 0, or any
  mark, is a success; an unchanged one is a failure, unless the real frame
  count equals Fill. }
function TryParse(const Path: AnsiString; Marks: Int64; Fill: Integer;
  out Result_: TParseQVMResult): Boolean;
var
  Output: array of Integer;
  Length_, Count, I: Integer;
begin
  Result := False;
  Length_ := Integer(2 + 3 * Marks);
  try
    SetLength(Output, Length_);
  except
    on EOutOfMemory do
      Exit;
  end;
  Output[0] := Fill;
  Output[1] := Fill;
  Count := ParseQVMCall(PAnsiChar(Path), @Output[0], Length_);
  if (Count <= 0) and (Output[0] = Fill) then
    Exit;
  Result_.FrameCount := Cardinal(Output[0]);
  Result_.FrameRate := Output[1];
  SetLength(Result_.Marks, Count);
  for I := 0 to Count - 1 do
  begin
    Result_.Marks[I].IdFirst := Output[2 + 3 * I];
    Result_.Marks[I].IdSecond := Output[3 + 3 * I];
    Result_.Marks[I].StartFrame := Cardinal(Output[4 + 3 * I]);
  end;
  Result := True;
end;

{ A regular file is read at most twice: first with room for as many marks
  as it can hold, at most FirstRoom; when that is not a success, once more
  with room for all it can hold and the other pre-fill, which tells a frame
  count equal to the first pre-fill from a failure. Anything else is read
  once, with room for FirstRoom marks: a stream cannot be read again, and a
  pipe whose writer stays open has no end to copy up to. }
function ParseQVMFile(const Path: AnsiString; out Result_: TParseQVMResult): Boolean;
var
  Size, Bound, First: Int64;
begin
  Size := RegularFileSize(Path);
  if Size < 0 then
  begin
    Result := TryParse(Path, FirstRoom, -1, Result_);
    Exit;
  end;
  Bound := MaxMarks(Size);
  First := Bound;
  if First > FirstRoom then First := FirstRoom;
  Result := TryParse(Path, First, -1, Result_) or TryParse(Path, Bound, 0, Result_);
end;

end.
