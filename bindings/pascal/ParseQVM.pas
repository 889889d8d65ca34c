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
  SysUtils;

const
  FirstGuess = 16; { room for this many marks in the first call }

{ The most marks a file of Size bytes can hold: each needs a group header of
  six numbers, each a digit with a blank or sign before it. }
function MaxMarks(Size: Int64): Int64;
begin
  Result := Size div 12 + 1;
end;

function FileSizeOf(const Path: AnsiString): Int64;
var
  Info: TSearchRec;
begin
  Result := 0;
  if FindFirst(string(Path), faAnyFile, Info) = 0 then
  begin
    Result := Info.Size;
    FindClose(Info);
  end;
end;

function ParseQVMFile(const Path: AnsiString; out Result_: TParseQVMResult): Boolean;
var
  Output: array of Integer;
  Marks, Limit: Int64;
  Length_, Count, I: Integer;
  Written, HeaderRead: Boolean;

  procedure Fill(Value: Integer);
  var
    J: Integer;
  begin
    for J := 0 to Length_ - 1 do
      Output[J] := Value;
  end;

begin
  Result := False;
  Marks := FirstGuess;
  while True do
  begin
    Limit := MaxMarks(FileSizeOf(Path));
    if Marks > Limit then Marks := Limit;
    if Marks > (High(Integer) - 2) div 3 then Marks := (High(Integer) - 2) div 3;
    Length_ := Integer(2 + 3 * Marks);
    SetLength(Output, Length_);
    { Element 0 is written only on success; a value still there is checked
      by a second call with another pre-fill. }
    Fill(-1);
    Count := ParseQVMCall(PAnsiChar(Path), @Output[0], Length_);
    Written := (Count > 0) or (Output[0] <> -1);
    HeaderRead := Output[1] <> -1;
    if not Written then
    begin
      Fill(0);
      Count := ParseQVMCall(PAnsiChar(Path), @Output[0], Length_);
      Written := (Count > 0) or (Output[0] <> 0);
      HeaderRead := HeaderRead or (Output[1] <> 0);
    end;
    if Written then
    begin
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
      Exit;
    end;
    { More room helps only a file whose header was read and that may hold
      more marks than there was room for. }
    if (not HeaderRead) or (Marks >= Limit) or (Marks >= (High(Integer) - 2) div 3) then
      Exit;
    Marks := Marks * 16;
  end;
end;

end.
