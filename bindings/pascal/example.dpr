{ Reports each frame-map file named on the command line in one line. }
program example;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$APPTYPE CONSOLE}

uses
  SysUtils, ParseQVM;

var
  Parsed: TParseQVMResult;
  Line: string;
  I, N, Status: Integer;
begin
  Status := 0;
  for I := 1 to ParamCount do
  begin
    if not ParseQVMFile(AnsiString(ParamStr(I)), Parsed) then
    begin
      WriteLn(ErrOutput, ParamStr(I), ': rejected');
      Status := 1;
      Continue;
    end;
    Line := Format('frames %u, frame rate %d, %d marks:',
                   [Parsed.FrameCount, Parsed.FrameRate, Length(Parsed.Marks)]);
    for N := 0 to High(Parsed.Marks) do
    begin
      if N > 0 then Line := Line + ';';
      Line := Line + Format(' %d %d %u', [Parsed.Marks[N].IdFirst,
        Parsed.Marks[N].IdSecond, Parsed.Marks[N].StartFrame]);
    end;
    WriteLn(Line);
  end;
  ExitCode := Status;
end.
